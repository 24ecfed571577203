/* SPDX-License-Identifier: MIT */
// A second, independent reading of the integer syntax that ParseInteger
// accepts, for checking it. It follows the grammar
//
//   text     = { ' ' } [ '-' | '+' ] ( hex-prefix hex-digit { hex-digit }
//                                     | digit { digit } ) [ NUL { any byte } ]
//   hex-prefix = '$' | 'x' | 'X' | '0x' | '0X'
//
// and computes the value from the significant digits with 64-bit arithmetic:
// at most 8 significant hexadecimal digits (two's complement, '-' negates with
// wrap-around), decimal magnitudes up to 2147483647, or 2147483648 with '-'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jek::model {

// The value that `text` spells, or nothing when the grammar rejects it.
std::optional<int32_t> ReferenceParseInteger(std::string_view text);

// The message of the conversion error for `text`, byte for byte.
std::string ReferenceConvertMessage(std::string_view text);

}  // namespace jek::model
