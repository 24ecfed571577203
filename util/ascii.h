/* SPDX-License-Identifier: MIT */
// ASCII tests and case folding, the same in every ANSI code page: bytes from
// 0x80 on are left as they are.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace jek::util {

constexpr bool IsAscii(std::string_view bytes) noexcept {
  return std::none_of(bytes.begin(), bytes.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

constexpr char AsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace jek::util
