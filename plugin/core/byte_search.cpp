// SPDX-License-Identifier: MIT
#include "core/byte_search.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace jek {
namespace {

// The machine's natural word: 4 bytes on a 32-bit build, 8 on a 64-bit one.
using Word = std::uintptr_t;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x01 in every byte
constexpr Word kLow7 = kOnes * 0x7F;     // 0x7F in every byte
constexpr Word kHighs = kOnes * 0x80;    // 0x80 in every byte

Word LoadWord(const char* p) noexcept {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The high bit of the first zero byte of `x` (in memory order) and perhaps of
// later ones; 0 when `x` has no zero byte. Where the lowest byte comes first,
// the cheaper test serves: a borrow can mark a byte only above a zero byte.
// Elsewhere the exact test marks every zero byte and no other.
constexpr Word ZeroBytes(Word x) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    return (x - kOnes) & ~x & kHighs;
  } else {
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  }
}

// Offset in memory of the first byte marked in `zero_bytes` (not 0).
constexpr std::size_t FirstMarked(Word zero_bytes) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(zero_bytes)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(zero_bytes)) / 8;
  }
}

}  // namespace

const char* FindByteByWords(const char* p, std::size_t n, char byte) noexcept {
  const Word pattern = kOnes * static_cast<unsigned char>(byte);
  // Two words a step, with one branch for both.
  while (n >= 2 * kWordBytes) {
    const Word first = ZeroBytes(LoadWord(p) ^ pattern);
    const Word second = ZeroBytes(LoadWord(p + kWordBytes) ^ pattern);
    if ((first | second) != 0) {
      return first != 0 ? p + FirstMarked(first) : p + kWordBytes + FirstMarked(second);
    }
    p += 2 * kWordBytes;
    n -= 2 * kWordBytes;
  }
  if (n >= kWordBytes) {
    const Word found = ZeroBytes(LoadWord(p) ^ pattern);
    if (found != 0) return p + FirstMarked(found);
    p += kWordBytes;
    n -= kWordBytes;
  }
  for (; n != 0; ++p, --n) {
    if (*p == byte) return p;
  }
  return nullptr;
}

}  // namespace jek
