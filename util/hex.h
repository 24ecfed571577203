/* SPDX-License-Identifier: MIT */
// Hexadecimal digits: numbers as messages show them, the digits of escapes,
// and the value of a digit read back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "util/ascii.h"

namespace jek::util {

inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";
inline constexpr std::string_view kLowerHexDigits = "0123456789abcdef";

// The value of the hexadecimal digit `c` in either case, or -1 when it is
// none.
constexpr int HexDigitValue(char c) noexcept {
  if (IsAsciiDigit(c)) return c - '0';
  const char lower = AsciiLower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// `value` in upper-case hexadecimal digits, at least `digits` of them.
inline std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// A 32-bit code as "0x" and eight digits, as exception codes and exit
// statuses are written: 0x0EEDFADE.
inline std::string HexCode(uint32_t value) { return "0x" + Hex(value, 8); }

}  // namespace jek::util
