// SPDX-License-Identifier: MIT
#include "checker/locked_instruction.h"

#include "util/hex.h"

namespace jek::check {
namespace {

constexpr uint8_t kLock = 0xF0;

// The legacy prefixes an instruction may carry before its opcode, in any
// order: LOCK, REP/REPNE, the six segment overrides, operand and address size.
bool IsPrefix(uint8_t byte) noexcept {
  switch (byte) {
    case kLock:
    case 0xF2:
    case 0xF3:
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsBusLocked(std::span<const uint8_t> bytes) noexcept {
  std::size_t i = 0;
  for (; i < bytes.size() && IsPrefix(bytes[i]); ++i) {
    if (bytes[i] == kLock) return true;
  }
  // xchg r/m8, r8 and xchg r/m32, r32; a ModRM byte with mod 3 names two
  // registers and no memory.
  const bool is_xchg = i < bytes.size() && (bytes[i] == 0x86 || bytes[i] == 0x87);
  return is_xchg && i + 1 < bytes.size() && (bytes[i + 1] >> 6) != 3;
}

std::string ByteList(std::span<const uint8_t> bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < count; ++i) {
    if (i != 0) text += ' ';
    text += util::Hex(bytes[i], 2);
  }
  return text;
}

}  // namespace jek::check
