/* SPDX-License-Identifier: MIT */
// Control characters in the texts plhost writes into a playlist: no file
// name holds one, and a line that holds one would be cut, added to or
// garbled on its way back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jek::plhost {

// Whether `c` is a control character: U+0000-U+001F or U+007F (a byte of
// UTF-8 or of the ANSI code page alike).
bool IsControlCharacter(char c) noexcept;

// The first control character of `text`, if any.
std::optional<char> FirstControlCharacter(std::string_view text) noexcept;

// Whether `text` holds a control character.
bool HoldsControlCharacter(std::string_view text) noexcept;

// "the control character \x1B": how messages name `c`. Throws
// std::bad_alloc.
std::string ControlCharacterName(char c);

}  // namespace jek::plhost
