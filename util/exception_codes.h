/* SPDX-License-Identifier: MIT */
// Structured exception codes in words, for messages about code that faulted.
#pragma once

#include <cstdint>
#include <string>

namespace jek::util {

// What an exception code (or the exit status of a process that one ended)
// means, for the codes a faulty plug-in gives ("an access violation");
// empty for others. Needs no heap: an unhandled-exception filter may call
// it. Never throws.
const char* ExceptionMeaning(uint32_t code) noexcept;

// The code as HexCode writes it, with its meaning when it has one:
// "0xC0000005 (an access violation)". Throws std::bad_alloc.
std::string ExceptionCodeText(uint32_t code);

}  // namespace jek::util
