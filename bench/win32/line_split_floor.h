/* SPDX-License-Identifier: MIT */
// The least any line-by-line reader does with a playlist, as the floor that
// jek_wine_bench sets the reader beside: the work of the native benchmark's
// memchr floor, with the byte searches done 16 bytes at a time by SSE2.
#pragma once

#include <cstdint>
#include <string_view>

namespace jek::wine_bench {

struct FloorOutcome {
  int64_t entries = 0;       // lines that are neither empty nor start with '#'
  int64_t duration_sum = 0;  // the numbers of the "#EXTINF:" lines
};

// Splits `bytes` at its line feeds (a CR before one dropped); for each line
// that starts with "#EXTINF:" finds its first comma and colon and reads the
// number between them; counts the other lines that are neither empty nor
// comments. Never throws.
FloorOutcome SplitLinesSse2(std::string_view bytes) noexcept;
// The same with the C library's memchr for every search: under Wine the
// memchr of Wine's msvcrt, which the plug-in calls too. Never throws.
FloorOutcome SplitLinesMemchr(std::string_view bytes) noexcept;

// The first `byte` in [p, end), or null. Never throws.
const char* FindByteSse2(const char* p, const char* end, char byte) noexcept;

}  // namespace jek::wine_bench
