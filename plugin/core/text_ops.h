/* SPDX-License-Identifier: MIT */
// The text operations that reading and writing share, over byte spans.
//
// Positions are 1-based and count bytes; 0 means "not found". Every byte value
// is an ordinary byte (ParseInteger alone stops at a NUL byte). No operation
// reads outside its texts; only ParseInteger can fail.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text_services.h"

namespace jek {

// Number of bytes of `s`.
constexpr int32_t TextLength(std::string_view s) noexcept { return static_cast<int32_t>(s.size()); }

// At most `count` bytes of `s` from position `index` on, as a span of `s`.
// index < 1 is taken as 1 without reducing count; index past the end, or a
// negative count, gives the empty text; count is clamped to what remains.
constexpr std::string_view TextCopy(std::string_view s, int64_t index, int64_t count) noexcept {
  const auto length = static_cast<int64_t>(s.size());
  if (length == 0) return {};
  if (index < 1) index = 1;
  if (index > length || count < 0) return {};
  const int64_t remaining = length - index + 1;
  if (count > remaining) count = remaining;
  return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

// Whether `ext` lower-cased by the installed service equals ".M3U" lower-cased,
// decided without a block: lower-casing keeps the length, so only four-byte
// texts can pass.
bool IsM3uExtension(std::string_view ext);

// Whether the byte at position i (1 <= i <= length) is the second byte of a
// double-byte character, judged from the lead bytes just before it.
bool IsTrailByte(std::string_view s, int64_t i, const LeadByteSet& lead_bytes) noexcept;

// The bytes after the last backslash or colon that is not the second byte of a
// double-byte character; the whole path when there is none.
std::string_view FileNamePart(std::string_view path, const LeadByteSet& lead_bytes) noexcept;
inline std::string_view FileNamePart(std::string_view path) noexcept {
  return FileNamePart(path, ActiveLeadBytes());
}

// The signed 32-bit integer that `text` spells: leading spaces, one optional
// sign, then decimal digits or a '$', 'x', 'X', '0x' or '0X' prefix and up to
// eight significant hexadecimal digits. Reading stops at the first NUL byte.
// Throws PluginError(ConvertError) with the whole text in its message, or
// OutOfMemory when that message cannot be made.
int32_t ParseInteger(std::string_view text);

// The same syntax without the error: false when `text` is not valid.
bool TryParseInteger(std::string_view text, int32_t& value) noexcept;

// The decimal digits of a number, at most 11 bytes ('-2147483648').
class IntegerText {
 public:
  constexpr explicit IntegerText(int32_t n) noexcept {
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    char* end = digits_ + sizeof digits_;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) *--p = '-';
    start_ = static_cast<uint8_t>(p - digits_);
  }
  constexpr std::string_view View() const noexcept {
    return std::string_view(digits_ + start_, sizeof digits_ - start_);
  }

 private:
  char digits_[11] = {};
  uint8_t start_ = 0;
};

// Whether `s` has at least one byte and its last byte is a space.
constexpr bool EndsWithSpace(std::string_view s) noexcept { return !s.empty() && s.back() == ' '; }

}  // namespace jek
