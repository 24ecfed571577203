// The entries that `plhost write` takes on standard input: one a line,
// "duration TAB title TAB path", in UTF-8 (what `read` prints).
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

// The entry of `line` (line number left 0): exactly two tabs, the duration
// as a decimal 32-bit integer, the title as given (it may be empty), the
// path not empty; or why it is none: another number of fields, a duration
// that is no integer (worded as the plug-in words it, "'abc' is not a valid
// integer value"), an empty path. Texts stay as they are.
std::variant<Entry, EntryLineError> ParseEntryLine(std::string_view line);

// Turns write's input lines into entries the plug-in's writer writes so that
// reading the text back gives them again.
class EntryLineChecker {
 public:
  // Checks paths with `plugin` as a read with `flags` would take them.
  // Throws std::bad_alloc.
  EntryLineChecker(const host::Plugin& plugin, host::ReadFlags flags);

  // The entry of `utf8_line` (parsed as ParseEntryLine does), in the ANSI
  // code page, or why it is none: a character the code page cannot hold,
  // bytes that are not UTF-8, a path the plug-in does not take as a path. A
  // title gets a trailing space, so that the writer gives it an #EXTINF:
  // line, unless it has one, is empty, or is the title the plug-in derives
  // from the path on an entry without a duration (-1 or 0): such an entry
  // is written as its path alone and reads back the same. Passes the path
  // to JEK_PL_In, which ends with JEK_PL_Clear: call it before a
  // PlaylistWriter's Add or after its Take, never between. Throws what
  // PlaylistReader::Feed throws but PluginException.
  std::variant<Entry, EntryLineError> Take(std::string_view utf8_line);

 private:
  host::PlaylistReader reader_;
};

}  // namespace jek::plhost
