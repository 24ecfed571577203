/*
 * Formats 32-bit numbers in hexadecimal; HexCode pads through Hex, so 0x1F is written as
 * 0x0000001F.
 */
#include "util/hex.h"

#include <cstdio>

namespace jek::util {

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string HexCode(uint32_t value) { return "0x" + Hex(value, 8); }

}  // namespace jek::util
