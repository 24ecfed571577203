/*
 * Cuts text into lines and finds a file name's extension; the results are views into the caller's
 * bytes, which must outlive them.
 */
#include "host/plhost/playlist_lines.h"

namespace jek::plhost {

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.push_back(bytes.substr(start, i - start));
    // Steps over the LF of a pair, so "a\r\n\nb" gives "a", "" and "b".
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

std::string_view ExtensionOf(std::string_view file_name) noexcept {
  const std::size_t name_start = file_name.find_last_of("\\/:");
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // The dot belongs to a folder, as in "a.b\c".
  if (name_start != std::string_view::npos && dot < name_start) return {};
  return file_name.substr(dot);
}

}  // namespace jek::plhost
