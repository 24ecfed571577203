// SPDX-License-Identifier: MIT
#include "core/byte_copy.h"

#include <cstdint>

namespace jek {
namespace {

using Word = std::uintptr_t;
constexpr std::size_t kWordBytes = sizeof(Word);

}  // namespace

void CopyDistinctByWords(char* out, const char* from, std::size_t n) noexcept {
  if (n < kWordBytes) {
    for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
    return;
  }
  // Whole words from the start, then the last word of the span, which may
  // overlap the one before it: no byte-by-byte tail.
  const std::size_t last = n - kWordBytes;
  Word w;
  for (std::size_t i = 0; i < last; i += kWordBytes) {
    std::memcpy(&w, from + i, sizeof w);
    std::memcpy(out + i, &w, sizeof w);
  }
  std::memcpy(&w, from + last, sizeof w);
  std::memcpy(out + last, &w, sizeof w);
}

}  // namespace jek
