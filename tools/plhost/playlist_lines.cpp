// SPDX-License-Identifier: MIT
#include "tools/plhost/playlist_lines.h"

#include "util/byte_scan.h"

namespace jek::plhost {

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

std::string_view ExtensionOf(std::string_view file_name) noexcept {
  const std::size_t name_start = file_name.find_last_of("\\/:");
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name_start != std::string_view::npos && dot < name_start) return {};
  if (dot + 1 == file_name.size()) return {};
  return file_name.substr(dot);
}

}  // namespace jek::plhost
