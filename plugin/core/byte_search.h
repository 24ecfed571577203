/* SPDX-License-Identifier: MIT */
// Searching a byte span for one byte value, the search under every scan of a
// line. Two ways: the C library's memchr, and a portable search a machine
// word at a time for C libraries whose memchr looks at one byte per step.
// The build picks one for FindByte (core/byte_routines_config.h, made by CMake);
// both give the same answers.
//
// The host side searches with util::FindByte (util/byte_scan.h), SSE2 chosen
// at run time. The plug-in keeps this search of its own on purpose: it is a
// separate DLL that links nothing of util/ (nor of the host library), and its
// portable core builds and is tested natively, where util/ is not built.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/byte_routines_config.h"

namespace jek {

// The first byte equal to `byte` among the `n` bytes from `p`, or null when
// none is. Every byte value, NUL and bytes >= 0x80 included, is searchable;
// no byte outside [p, p + n) is read, and p may be null when n is 0. Loads
// whole words through memcpy, so `p` needs no alignment. Never throws.
const char* FindByteByWords(const char* p, std::size_t n, char byte) noexcept;

// The same answer as FindByteByWords and memchr, by the way this build was
// configured to search. Never throws.
inline const char* FindByte(const char* p, std::size_t n, char byte) noexcept {
#if JEK_BYTE_ROUTINES_BY_WORDS
  return FindByteByWords(p, n, byte);
#else
  return n == 0 ? nullptr : static_cast<const char*>(std::memchr(p, byte, n));
#endif
}

}  // namespace jek
