/* SPDX-License-Identifier: MIT */
// Copying bytes between spans that do not overlap, the copy under every title
// and path record the reader makes. Two ways, as for the byte search
// (core/byte_search.h): the C library's memcpy, and a portable copy a machine
// word at a time; the build picks one for CopyDistinct.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/byte_routines_config.h"

namespace jek {

// Copies the `n` bytes from `from` to `out`; the spans must not overlap. Reads
// and writes nothing outside them (either may be null when n is 0), needs no
// alignment. Never throws.
void CopyDistinctByWords(char* out, const char* from, std::size_t n) noexcept;

// The same copy as CopyDistinctByWords and memcpy, by the way this build was
// configured. Never throws.
inline void CopyDistinct(char* out, const char* from, std::size_t n) noexcept {
#if JEK_BYTE_ROUTINES_BY_WORDS
  CopyDistinctByWords(out, from, n);
#else
  if (n != 0) std::memcpy(out, from, n);
#endif
}

}  // namespace jek
