// SPDX-License-Identifier: MIT
#include "tools/plhost/control_characters.h"

#include <algorithm>

#include "util/hex.h"

namespace jek::plhost {

// Classifies single bytes, on which the search through a text and the yes-or-no test are built,
// and words a found byte for messages.
bool IsControlCharacter(char c) noexcept {
  // Unsigned first: a signed char of 0xC3 is negative and would pass the test below 0x20.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::optional<char> FirstControlCharacter(std::string_view text) noexcept {
  const auto* const at = std::find_if(text.begin(), text.end(), IsControlCharacter);
  if (at == text.end()) return std::nullopt;
  return *at;
}

bool HoldsControlCharacter(std::string_view text) noexcept {
  return FirstControlCharacter(text).has_value();
}

std::string ControlCharacterName(char c) {
  return "the control character \\x" + util::Hex(static_cast<unsigned char>(c), 2);
}

}  // namespace jek::plhost
