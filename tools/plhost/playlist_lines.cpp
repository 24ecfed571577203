// SPDX-License-Identifier: MIT
#include "tools/plhost/playlist_lines.h"

namespace jek::plhost {

// Compares the last full stop with the last separator: in "a.b\c" the stop belongs to the folder,
// so the result is empty.
std::string_view ExtensionOf(std::string_view file_name) noexcept {
  const std::size_t name_start = file_name.find_last_of("\\/:");
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name_start != std::string_view::npos && dot < name_start) return {};
  if (dot + 1 == file_name.size()) return {};
  return file_name.substr(dot);
}

}  // namespace jek::plhost
