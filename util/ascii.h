/* SPDX-License-Identifier: MIT */
// ASCII classes, case folding and trimming, the same in every ANSI code
// page: bytes from 0x80 on are no letters, digits or blanks and are left as
// they are.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace jek::util {

constexpr bool IsAscii(std::string_view bytes) noexcept {
  return std::none_of(bytes.begin(), bytes.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

constexpr bool IsAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr bool IsAsciiLetter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A space or a tab, the blanks that separate the parts of a playlist line.
constexpr bool IsAsciiBlank(char c) noexcept { return c == ' ' || c == '\t'; }

constexpr char AsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// Whether `text` starts with `lower_prefix` in any case; `lower_prefix` is
// written in lower case ("file:").
constexpr bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) noexcept {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (AsciiLower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

// `text` without its leading and trailing blanks (IsAsciiBlank).
std::string_view TrimBlanks(std::string_view text) noexcept;

}  // namespace jek::util
