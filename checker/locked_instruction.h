/* SPDX-License-Identifier: MIT */
// Telling from its bytes whether a 32-bit x86 instruction changes memory in
// one bus-locked step, so that no other processor's change of the same word
// can fall between its read and its write.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace jek::check {

// Whether the instruction that starts at bytes[0] is bus-locked: it carries
// the LOCK prefix (0xF0), which the processor takes only on a read-modify-
// write of memory (inc, dec, add, sub, xadd, cmpxchg and the like; on any
// other instruction it faults), or it is xchg with a memory operand, which is
// locked without the prefix. A mov, or an add or inc without the prefix, is
// not. Bytes past the instruction are not looked at.
bool IsBusLocked(std::span<const uint8_t> bytes) noexcept;

// The first `count` of `bytes` (fewer when there are fewer) as "89 50 F8",
// for messages.
std::string ByteList(std::span<const uint8_t> bytes, std::size_t count);

}  // namespace jek::check
