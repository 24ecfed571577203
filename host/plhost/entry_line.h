// The entries that `plhost write` takes on standard input: one a line,
// "duration TAB title TAB path".
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "host/playlist_loops.h"

namespace jek::plhost {

using host::Entry;

// Why a line is no entry, worded for a FILE:LINE: message.
struct EntryLineError {
  std::string message;
};

// The entry of `line` (line number left 0): the duration as a decimal 32-bit
// integer, the title as given (it may be empty), the path not empty; or why
// it is none: a missing field, a duration that is no integer (worded as the
// plug-in words it, "'abc' is not a valid integer value"), an empty path.
std::variant<Entry, EntryLineError> ParseEntryLine(std::string_view line);

}  // namespace jek::plhost
