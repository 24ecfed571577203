#include "tools/plhost/playlist_lines.h"

#include "util/byte_scan.h"

namespace jek::plhost {
namespace {

template <class Char>
std::vector<std::basic_string_view<Char>> Split(std::basic_string_view<Char> text) {
  std::vector<std::basic_string_view<Char>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != Char('\r') && text[i] != Char('\n')) continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::size_t FindByte(std::string_view bytes, char byte, std::size_t from) noexcept {
  if (from >= bytes.size()) return std::string_view::npos;
  const char* const end = bytes.data() + bytes.size();
  const char* const found = util::FindByte(bytes.data() + from, end, byte);
  return found == end ? std::string_view::npos : static_cast<std::size_t>(found - bytes.data());
}

std::size_t FindLineBreak(std::string_view text, std::size_t from) noexcept {
  return static_cast<std::size_t>(
      util::FindLineBreak(text.data() + from, text.data() + text.size()) - text.data());
}

std::size_t FindLineBreak(std::wstring_view text, std::size_t from) noexcept {
  while (from < text.size() && text[from] != L'\r' && text[from] != L'\n') ++from;
  return from;
}

std::vector<std::string_view> SplitLines(std::string_view text) { return Split(text); }
std::vector<std::wstring_view> SplitLines(std::wstring_view text) { return Split(text); }

std::string_view ExtensionOf(std::string_view file_name) noexcept {
  const std::size_t name_start = file_name.find_last_of("\\/:");
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name_start != std::string_view::npos && dot < name_start) return {};
  if (dot + 1 == file_name.size()) return {};
  return file_name.substr(dot);
}

}  // namespace jek::plhost
