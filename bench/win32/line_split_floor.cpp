// SPDX-License-Identifier: MIT
#include "bench/win32/line_split_floor.h"

#include <emmintrin.h>

#include <charconv>
#include <cstring>

namespace jek::wine_bench {
namespace {

constexpr std::string_view kMarker = "#EXTINF:";

const char* FindByteMemchr(const char* p, const char* end, char byte) noexcept {
  return static_cast<const char*>(std::memchr(p, byte, static_cast<std::size_t>(end - p)));
}

// The split, with `find` for every byte search.
template <const char* (*find)(const char*, const char*, char) noexcept>
FloorOutcome SplitLines(std::string_view bytes) noexcept {
  FloorOutcome outcome;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* feed = find(p, end, '\n');
    const char* line_end = feed ? feed : end;
    const char* text_end = (line_end > p && line_end[-1] == '\r') ? line_end - 1 : line_end;
    const auto length = static_cast<std::size_t>(text_end - p);
    if (length >= kMarker.size() && std::memcmp(p, kMarker.data(), kMarker.size()) == 0) {
      const char* comma = find(p, text_end, ',');
      const char* colon = find(p, text_end, ':');
      int32_t duration = 0;
      if (comma && colon && colon < comma) std::from_chars(colon + 1, comma, duration);
      outcome.duration_sum += duration;
    } else if (length > 0 && *p != '#') {
      ++outcome.entries;
    }
    p = feed ? feed + 1 : end;
  }
  return outcome;
}

}  // namespace

// Sixteen bytes a step, compared at once; the bytes short of the next step
// one by one. The 32-bit build does not assume SSE2, so the function asks
// for it itself.
[[gnu::target("sse2")]] const char* FindByteSse2(const char* p, const char* end,
                                                 char byte) noexcept {
  const __m128i wanted = _mm_set1_epi8(byte);
  while (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
  for (; p < end; ++p) {
    if (*p == byte) return p;
  }
  return nullptr;
}

FloorOutcome SplitLinesSse2(std::string_view bytes) noexcept {
  return SplitLines<FindByteSse2>(bytes);
}

FloorOutcome SplitLinesMemchr(std::string_view bytes) noexcept {
  return SplitLines<FindByteMemchr>(bytes);
}

}  // namespace jek::wine_bench
