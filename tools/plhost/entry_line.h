/* SPDX-License-Identifier: MIT */
// The entries that `plhost write` takes on standard input: one a line,
// "duration TAB title TAB path", in UTF-8 (what `read` prints).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "host/playlist_loops.h"
#include "tools/plhost/entry_writer.h"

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

// An entry of write's input, checked, with the line its title needs.
struct CheckedEntry {
  Entry entry;
  InfoLineWanted info = InfoLineWanted::kNo;
};

// The entry of `utf8_line` (parsed as ParseEntryLine does), in the ANSI code
// page, or why it is none: a character the code page cannot hold, bytes
// that are not UTF-8, a control character (U+0000-U+001F, U+007F) in the
// path or the title, a path the plug-in does not take as a path (asked
// through `writer`). An empty title on an entry with a duration (not -1 or
// 0) becomes the title the plug-in derives from the path. An entry with a
// duration always wants an #EXTINF: line, which alone carries the duration
// (with a title of the marking space alone when the derived one is empty);
// one without a duration wants none when its title is empty or is the one
// the plug-in derives from the path: it is written as its path alone and
// reads back the same. Throws what EntryWriter::DerivedTitle throws.
std::variant<CheckedEntry, EntryLineError> CheckEntryLine(std::string_view utf8_line,
                                                          EntryWriter& writer);

}  // namespace jek::plhost
