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
  // An empty title with a duration is given the title the plug-in derives
  // from the path, so that an #EXTINF: line carries the duration, as adapt
  // keeps one: a path-only entry would lose it.
  Entry& entry = checked.entry;
  if (entry.title.empty() && entry.duration != -1 && entry.duration != 0) entry.title = *derived;
  // What the plug-in derives reads back as it is from a path-only entry.
  const bool path_only = entry.title == *derived && (entry.duration == -1 || entry.duration == 0);
  checked.info = entry.title.empty() || path_only ? InfoLineWanted::kNo : InfoLineWanted::kYes;
  return checked;
}

}  // namespace jek::plhost
