/* SPDX-License-Identifier: MIT */
// Numbers in hexadecimal as messages show them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace jek::util {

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
