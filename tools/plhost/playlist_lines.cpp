#include "tools/plhost/playlist_lines.h"

#include <cstdint>
#include <cstring>

namespace jek::plhost {
namespace {}  // namespace

std::size_t FindByte(std::string_view bytes, char byte, std::size_t from) noexcept {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
  std::size_t i = from;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    word ^= pattern;
    if ((word - kOnes) & ~word & kHighs) break;
  }
  for (; i < bytes.size(); ++i) {
    if (bytes[i] == byte) return i;
  }
  return std::string_view::npos;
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
