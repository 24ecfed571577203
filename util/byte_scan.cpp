// SPDX-License-Identifier: MIT
#include "util/byte_scan.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "util/windows_api.h"

namespace jek::util {
namespace {

// The plain way: each scan's test, one byte at a time.
bool IsLineBreak(unsigned char c) noexcept { return c == '\r' || c == '\n'; }
bool IsNonAscii(unsigned char c) noexcept { return c >= 0x80; }

template <bool (*kMatches)(unsigned char) noexcept>
const char* FindPlain(const char* begin, const char* end) noexcept {
  for (; begin != end; ++begin) {
    if (kMatches(static_cast<unsigned char>(*begin))) return begin;
  }
  return end;
}

const char* FindBytePlain(const char* begin, const char* end, char byte) noexcept {
  for (; begin != end; ++begin) {
    if (*begin == byte) return begin;
  }
  return end;
}

const char* EscapeJsonAsciiPlain(char** out, const char* begin, const char* end) noexcept {
  char* o = *out;
  for (; begin != end; ++begin) {
    const auto c = static_cast<unsigned char>(*begin);
    if (c < 0x20 || c >= 0x80) break;
    if (c == '"' || c == '\\') *o++ = '\\';
    *o++ = static_cast<char>(c);
  }
  *out = o;
  return begin;
}

void CopyPlain(char* out, const char* from, std::size_t n) noexcept { std::memcpy(out, from, n); }

// The SSE2 way: for each 16 bytes a mask of those that match (one bit a
// byte, the first byte lowest), then the plain test for the bytes that make
// no whole 16. Loads are unaligned, so `begin` needs no alignment, and no
// load reaches past `end`.
#define JEK_SSE2 __attribute__((target("sse2")))

JEK_SSE2 inline __m128i Load(const char* p) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

JEK_SSE2 inline const char* FirstMarked(const char* at, int mask) noexcept {
  return at + __builtin_ctz(static_cast<unsigned>(mask));
}

JEK_SSE2 const char* FindByteSse2(const char* begin, const char* end, char byte) noexcept {
  const __m128i pattern = _mm_set1_epi8(byte);
  for (; end - begin >= 16; begin += 16) {
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(Load(begin), pattern));
    if (mask != 0) return FirstMarked(begin, mask);
  }
  return FindBytePlain(begin, end, byte);
}

JEK_SSE2 const char* FindLineBreakSse2(const char* begin, const char* end) noexcept {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - begin >= 16; begin += 16) {
    const __m128i bytes = Load(begin);
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (mask != 0) return FirstMarked(begin, mask);
  }
  return FindPlain<IsLineBreak>(begin, end);
}

JEK_SSE2 const char* FindNonAsciiSse2(const char* begin, const char* end) noexcept {
  for (; end - begin >= 16; begin += 16) {
    // The mask is the bytes' high bits.
    const int mask = _mm_movemask_epi8(Load(begin));
    if (mask != 0) return FirstMarked(begin, mask);
  }
  return FindPlain<IsNonAscii>(begin, end);
}

// Whether 16 bytes from `p` lie in one page of 4 KiB, so that loading them
// cannot fault however few of them belong to the span: memory is mapped
// and protected in whole pages.
inline bool InOnePage(const char* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16;
}

// The marks of 16 bytes of a span, bit i for the byte at i: those that end
// what can be escaped (controls, and bytes of 0x80 and above) among the
// span's bytes, the quotes and backslashes, and the bytes of the span.
struct Marks16 {
  int stops;
  int escaped;
  int in_span;
};

JEK_SSE2 inline Marks16 MarksOf(__m128i bytes, std::ptrdiff_t left) noexcept {
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  // Controls, and by their high bits the bytes of 0x80 and above.
  const int stops = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes)) |
                    _mm_movemask_epi8(bytes);
  const int escaped = _mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
  const int in_span = left < 16 ? (1 << left) - 1 : 0xFFFF;
  return {stops & in_span, escaped, in_span};
}

// The 16 bytes at `begin`, stored at `o`, when loads past them may not
// reach: kept up to their first mark, where a quote or backslash gets its
// backslash and is kept too, or all of them (`left` of them in the span).
// Moves `begin` and `o` on; false at a stop.
JEK_SSE2 inline bool EscapeToFirstMark(const char*& begin, char*& o, const Marks16& marks,
                                       std::ptrdiff_t left) noexcept {
  const int any = (marks.stops | marks.escaped) & marks.in_span;
  if (any == 0) {
    begin += left < 16 ? left : 16;
    o += left < 16 ? left : 16;
    return true;
  }
  const int at = __builtin_ctz(static_cast<unsigned>(any));
  begin += at;
  o += at;
  if ((marks.stops >> at) & 1) return false;
  *o++ = '\\';
  *o++ = *begin++;
  return true;
}

// The 16 bytes at `begin`, stored at `o`, when loads up to 31 bytes past
// their first may reach: each quote or backslash before the first stop
// gets its backslash in place, and the bytes from it on are stored again
// one place further, loaded afresh from the span. Moves `begin` and `o` up
// to the first stop or past the 16; false at a stop.
JEK_SSE2 inline bool EscapeInPlace(const char*& begin, char*& o, const Marks16& marks,
                                   std::ptrdiff_t left) noexcept {
  // The quotes and backslashes before the first stop, or in the whole span.
  const int before_stop = marks.stops != 0 ? (marks.stops & -marks.stops) - 1 : marks.in_span;
  int shift = 0;  // the backslashes written for these 16 so far
  for (int escaped = marks.escaped & before_stop; escaped != 0; escaped &= escaped - 1) {
    const int at = __builtin_ctz(static_cast<unsigned>(escaped));
    char* const slot = o + at + shift;
    *slot = '\\';
    _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + 1), Load(begin + at));
    ++shift;
  }
  if (marks.stops != 0) {
    const int at = __builtin_ctz(static_cast<unsigned>(marks.stops));
    begin += at;
    o += at + shift;
    return false;
  }
  const std::ptrdiff_t kept = left < 16 ? left : 16;
  begin += kept;
  o += kept + shift;
  return true;
}

// Each 16 bytes are stored before they are tested (the room holds them),
// and then kept up to the first byte that needs more than itself. The last
// bytes of the span, fewer than 16, are handled the same way when their 16
// lie in one page (the bytes after `end` are loaded, stored into the room's
// slack and ignored). Each quote or backslash of the 16 gets its backslash
// in place (EscapeInPlace); those loads reach up to 31 bytes past the 16's
// first, so where that is not sure to lie in the span or in one page, one
// quote or backslash is written at a time and the 16 are loaded again after
// it (EscapeToFirstMark).
JEK_SSE2 const char* EscapeJsonAsciiSse2(char** out, const char* begin, const char* end) noexcept {
  char* o = *out;
  while (begin != end) {
    const std::ptrdiff_t left = end - begin;
    if (left < 16 && !InOnePage(begin)) {
      *out = o;
      return EscapeJsonAsciiPlain(out, begin, end);
    }
    const __m128i bytes = Load(begin);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
    const Marks16 marks = MarksOf(bytes, left);
    const bool reloads =
        left >= 31 || (reinterpret_cast<std::uintptr_t>(begin) & 4095) <= 4096 - 31;
    const bool goes_on =
        reloads ? EscapeInPlace(begin, o, marks, left) : EscapeToFirstMark(begin, o, marks, left);
    if (!goes_on) break;
  }
  *out = o;
  return begin;
}

// Whole 16s, then the last 16 again (overlapping) when there were any, else
// the plain copy.
JEK_SSE2 void CopySse2(char* out, const char* from, std::size_t n) noexcept {
  if (n < 16) {
    for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
    return;
  }
  for (std::size_t i = 0; i + 16 <= n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Load(from + i));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), Load(from + n - 16));
}

constexpr ByteScans kPlain{FindBytePlain, FindPlain<IsLineBreak>, FindPlain<IsNonAscii>,
                           EscapeJsonAsciiPlain, CopyPlain};
constexpr ByteScans kSse2{FindByteSse2, FindLineBreakSse2, FindNonAsciiSse2, EscapeJsonAsciiSse2,
                          CopySse2};

}  // namespace

const ByteScans& PlainByteScans() noexcept { return kPlain; }

const ByteScans* Sse2ByteScans() noexcept {
  static const bool has_sse2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
  return has_sse2 ? &kSse2 : nullptr;
}

namespace detail {

// Constant-initialised, so that a scan made before the choice is right too.
const ByteScans* fast_byte_scans = &kPlain;

namespace {

// Makes the choice while the program starts.
[[maybe_unused]] const bool kChosen = [] {
  if (Sse2ByteScans() != nullptr) fast_byte_scans = Sse2ByteScans();
  return true;
}();

}  // namespace
}  // namespace detail

}  // namespace jek::util
