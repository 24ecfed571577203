// SPDX-License-Identifier: MIT
#include "tools/plhost/entry_line.h"

#include <algorithm>
#include <charconv>

#include "tools/plhost/ansi_line.h"
#include "tools/plhost/control_characters.h"

namespace jek::plhost {

std::variant<Entry, EntryLineError> ParseEntryLine(std::string_view line) {
  const auto tabs = std::count(line.begin(), line.end(), '\t');
  if (tabs != 2) {
    const auto fields = tabs + 1;
    return EntryLineError{"expected duration TAB title TAB path, found " + std::to_string(fields) +
                          (fields == 1 ? " field" : " fields")};
  }
  const std::size_t tab1 = line.find('\t');
  const std::size_t tab2 = line.find('\t', tab1 + 1);
  Entry entry;
  const std::string_view duration = line.substr(0, tab1);
  const char* end = duration.data() + duration.size();
  const auto [stop, error] = std::from_chars(duration.data(), end, entry.duration);
  if (error != std::errc() || stop != end) {
    return EntryLineError{"'" + std::string(duration) + "' is not a valid integer value"};
  }
  entry.title = std::string(line.substr(tab1 + 1, tab2 - tab1 - 1));
  entry.path = std::string(line.substr(tab2 + 1));
  if (entry.path.empty()) return EntryLineError{"empty path"};
  return entry;
}

std::variant<CheckedEntry, EntryLineError> CheckEntryLine(std::string_view utf8_line,
                                                          EntryWriter& writer) {
  auto ansi = ExactAnsi(utf8_line);
  if (const auto* error = std::get_if<AnsiLineError>(&ansi)) {
    return EntryLineError{error->message + "; not written"};
  }
  auto parsed = ParseEntryLine(std::get<std::string>(ansi));
  if (const auto* error = std::get_if<EntryLineError>(&parsed)) return *error;
  CheckedEntry checked{std::get<Entry>(std::move(parsed))};
  // A control character, which no file name holds and which a title would
  // carry into the playlist's text as it is (one in the duration makes it
  // no integer already).
  if (const std::optional<char> control = FirstControlCharacter(checked.entry.path)) {
    return EntryLineError{"not written: the path holds " + ControlCharacterName(*control) +
                          ", which no file name holds"};
  }
  if (const std::optional<char> control = FirstControlCharacter(checked.entry.title)) {
    return EntryLineError{"not written: the title holds " + ControlCharacterName(*control)};
  }
  const std::optional<std::string> derived = writer.DerivedTitle(checked.entry.path);
  if (!derived) {
    return EntryLineError{"not written: the plug-in takes no path from '" +
                          std::string(utf8_line.substr(utf8_line.rfind('\t') + 1)) + "'"};
  }
  // An entry with a duration always gets an #EXTINF: line, which alone
  // carries the duration, as adapt keeps one: an empty title becomes the
  // title the plug-in derives from the path, and a derived title that is
  // empty too ("C:\Music\song" with --strip-ext 1) is the marking space
  // alone. Without a duration, an empty title or the derived one reads back
  // as it is from a path-only entry.
  Entry& entry = checked.entry;
  const bool has_duration = entry.duration != -1 && entry.duration != 0;
  if (entry.title.empty() && has_duration) entry.title = *derived;
  const bool path_only = !has_duration && (entry.title.empty() || entry.title == *derived);
  checked.info = path_only ? InfoLineWanted::kNo : InfoLineWanted::kYes;
  return checked;
}

}  // namespace jek::plhost
