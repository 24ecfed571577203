/*
 * Turns one line of tab-separated text into an entry, or into a message that says why it is none;
 * bad input is a return value, not an exception.
 */
#include "host/plhost/entry_line.h"

#include <charconv>

namespace jek::plhost {

std::variant<Entry, EntryLineError> ParseEntryLine(std::string_view line) {
  const std::size_t tab1 = line.find('\t');
  // Only the first two tabs split the line, so a further tab stays in the path.
  const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) {
    const char* fields = tab1 == std::string_view::npos ? "1 field" : "2 fields";
    return EntryLineError{std::string("expected duration TAB title TAB path, found ") + fields};
  }
  Entry entry;
  const std::string_view duration = line.substr(0, tab1);
  const char* end = duration.data() + duration.size();
  const auto [stop, error] = std::from_chars(duration.data(), end, entry.duration);
  // `stop != end` refuses a number with a tail, such as "12a"; an empty field or a value beyond 32
  // bits sets `error`.
  if (error != std::errc() || stop != end) {
    return EntryLineError{"'" + std::string(duration) + "' is not a valid integer value"};
  }
  entry.title = std::string(line.substr(tab1 + 1, tab2 - tab1 - 1));
  entry.path = std::string(line.substr(tab2 + 1));
  if (entry.path.empty()) return EntryLineError{"empty path"};
  return entry;
}

}  // namespace jek::plhost
