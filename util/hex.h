// Numbers in hexadecimal as messages show them.
#pragma once

#include <cstdint>
#include <string>

namespace jek::util {

// `value` in upper-case hexadecimal digits, at least `digits` of them.
std::string Hex(uint32_t value, int digits);

// A 32-bit code as "0x" and eight digits, as exception codes and exit
// statuses are written: 0x0EEDFADE.
std::string HexCode(uint32_t value);

}  // namespace jek::util
