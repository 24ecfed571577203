/* SPDX-License-Identifier: MIT */
// Scans of byte spans for the host side's text loops: a playlist's line
// breaks and NUL bytes, the bytes JSON must escape, the first byte that is
// not ASCII; the escaping of JSON text; and copies. Each scan has two ways, which give the same
// answers: plain C++ a byte at a time, and SSE2 sixteen bytes at a time, chosen at run time when
// the processor has SSE2 (the build's baseline instruction set does not assume it).
#pragma once

#include <cstddef>
#include <string_view>

namespace jek::util {

// The room after its text that escape_json_ascii may write into.
inline constexpr std::size_t kCopySlack = 16;

// One way of scanning. Each function takes the span [begin, end), reads no
// byte outside it, and gives the first byte that matches, or `end` when
// none does. Never throws.
struct ByteScans {
  // The first byte equal to `byte`.
  const char* (*find_byte)(const char* begin, const char* end, char byte) noexcept;
  // The first CR or LF.
  const char* (*find_line_break)(const char* begin, const char* end) noexcept;
  // The first byte of 0x80 or above.
  const char* (*find_non_ascii)(const char* begin, const char* end) noexcept;
  // Writes the bytes from `begin` to *out as the characters of a JSON
  // string, '"' and '\' each after a backslash and every other byte as it
  // is, up to the first byte below 0x20 or of 0x80 and above, which it gives
  // (`end` when there is none); *out is moved past what was written. *out
  // has room for 2 * (end - begin) + kCopySlack bytes, some of which may be
  // written beyond what it moves past. The one scan that may load bytes
  // after `end`, where they lie in the same page of memory (which cannot
  // fault); it never looks at them.
  const char* (*escape_json_ascii)(char** out, const char* begin, const char* end) noexcept;
  // Copies the `n` bytes from `from` to `out`; the spans do not overlap.
  void (*copy)(char* out, const char* from, std::size_t n) noexcept;
};

// The plain way, on every processor.
const ByteScans& PlainByteScans() noexcept;
// The SSE2 way, or null when the processor has no SSE2.
const ByteScans* Sse2ByteScans() noexcept;
namespace detail {
// The plain way until the program's start chooses, then the fastest.
extern const ByteScans* fast_byte_scans;
}  // namespace detail

// The fastest way this processor has: the SSE2 one when it can, else the
// plain one. Chosen once, as the program starts (before, the plain one), so
// that each scan costs one indirect call.
inline const ByteScans& FastByteScans() noexcept { return *detail::fast_byte_scans; }

inline const char* FindByte(const char* begin, const char* end, char byte) noexcept {
  return FastByteScans().find_byte(begin, end, byte);
}
inline const char* FindLineBreak(const char* begin, const char* end) noexcept {
  return FastByteScans().find_line_break(begin, end);
}

// The position of the first `byte` in `bytes` from `from`, or npos (the C
// library's memchr under Wine looks at one byte a step).
inline std::size_t FindByte(std::string_view bytes, char byte, std::size_t from = 0) noexcept {
  if (from >= bytes.size()) return std::string_view::npos;
  const char* const end = bytes.data() + bytes.size();
  const char* const found = FindByte(bytes.data() + from, end, byte);
  return found == end ? std::string_view::npos : static_cast<std::size_t>(found - bytes.data());
}

// The position of the first CR or LF in `text` from `from`, or text.size().
inline std::size_t FindLineBreak(std::string_view text, std::size_t from) noexcept {
  return static_cast<std::size_t>(FindLineBreak(text.data() + from, text.data() + text.size()) -
                                  text.data());
}
inline std::size_t FindLineBreak(std::wstring_view text, std::size_t from) noexcept {
  while (from < text.size() && text[from] != L'\r' && text[from] != L'\n') ++from;
  return from;
}
inline const char* FindNonAscii(const char* begin, const char* end) noexcept {
  return FastByteScans().find_non_ascii(begin, end);
}
inline const char* EscapeJsonAscii(char** out, const char* begin, const char* end) noexcept {
  return FastByteScans().escape_json_ascii(out, begin, end);
}
// memcpy, which Wine's msvcrt does through a general move routine.
inline void CopyBytes(char* out, const char* from, std::size_t n) noexcept {
  FastByteScans().copy(out, from, n);
}

}  // namespace jek::util
