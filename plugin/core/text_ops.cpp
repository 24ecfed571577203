// SPDX-License-Identifier: MIT
#include "core/text_ops.h"

#include <cstring>

#include "core/errors.h"

namespace jek {

bool IsM3uExtension(std::string_view ext) {
  constexpr std::string_view kLowered = ".m3u";  // ".M3U" lower-cased
  if (ext.size() != kLowered.size()) return false;
  char lowered[4];
  std::memcpy(lowered, ext.data(), sizeof lowered);
  LowerCaseInPlace(lowered, sizeof lowered);
  return std::string_view(lowered, sizeof lowered) == kLowered;
}

bool IsTrailByte(std::string_view s, int64_t i, const LeadByteSet& lead_bytes) noexcept {
  if (i <= 1 || i > static_cast<int64_t>(s.size()) || lead_bytes.Empty()) return false;
  int64_t leads = 0;
  for (int64_t at = i - 1; at >= 1; --at) {
    if (!lead_bytes.Contains(static_cast<uint8_t>(s[static_cast<std::size_t>(at - 1)]))) break;
    ++leads;
  }
  return (leads % 2) == 1;
}

std::string_view FileNamePart(std::string_view path, const LeadByteSet& lead_bytes) noexcept {
  const char* const start = path.data();
  const char* after = start + path.size();  // just after the byte to look at next
  for (;;) {
    while (after != start && after[-1] != '\\' && after[-1] != ':') --after;
    if (after == start) break;  // no delimiter: the whole path
    // The delimiter's position, 1-based, is after - start. Only a lead byte
    // right before it can make it a trail byte.
    const auto position = static_cast<int64_t>(after - start);
    const bool after_lead = position > 1 && lead_bytes.Contains(static_cast<uint8_t>(after[-2]));
    if (!after_lead || !IsTrailByte(path, position, lead_bytes)) break;
    after -= 2;  // the lead byte of the same character goes with it
  }
  return path.substr(static_cast<std::size_t>(after - start));
}

namespace {

// The steps of TryParseInteger, each reading on from `p` up to `end`. No
// step accepts a NUL byte, so each stops there, and the digit loops look for
// it only at a byte that is not a digit.

// Takes one sign, if there is one; whether it is '-'.
inline bool TakeSign(const char*& p, const char* end) noexcept {
  if (p == end || (*p != '-' && *p != '+')) return false;
  return *p++ == '-';
}

// Takes a hexadecimal prefix ('$', 'x', 'X', '0x' or '0X'), if there is one;
// whether there was.
inline bool TakeHexPrefix(const char*& p, const char* end) noexcept {
  if (p < end && (*p == '$' || *p == 'x' || *p == 'X')) {
    p += 1;
    return true;
  }
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    return true;
  }
  return false;
}

// The value of the hexadecimal digit `c`, or 16 when it is none.
inline uint32_t HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  return 16;
}

// The hexadecimal digits up to the end or a NUL byte, as `v`: false for any
// other byte, or for more than 32 bits.
inline bool ReadHexDigits(const char* p, const char* end, uint32_t& v) noexcept {
  for (; p < end; ++p) {
    const uint32_t digit = HexDigit(*p);
    if (digit == 16) return *p == '\0';
    if (v > 0x0FFFFFFFu) return false;
    v = v * 16 + digit;
  }
  return true;
}

// The decimal digits up to the end or a NUL byte, as `v`: false for any
// other byte, or for more than ten digits' worth (the caller checks the
// range of the sign).
inline bool ReadDecimalDigits(const char* p, const char* end, uint32_t& v) noexcept {
  for (; p < end; ++p) {
    const auto digit = static_cast<uint32_t>(static_cast<unsigned char>(*p)) - uint32_t{'0'};
    if (digit > 9) return *p == '\0';
    if (v > 214748364u) return false;
    v = v * 10 + digit;
  }
  return true;
}

}  // namespace

bool TryParseInteger(std::string_view text, int32_t& value) noexcept {
  // One pass. The first NUL byte ends the text like its real end does.
  // Duration fields are a few bytes, where a plain loop beats a library call.
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && *p == ' ') ++p;
  const bool negative = TakeSign(p, end);
  const bool hex = TakeHexPrefix(p, end);
  if (p == end || *p == '\0') return false;  // no digit
  uint32_t v = 0;
  if (hex) {
    if (!ReadHexDigits(p, end, v)) return false;
  } else {
    if (!ReadDecimalDigits(p, end, v)) return false;
    if (v > (negative ? 2147483648u : 2147483647u)) return false;
  }
  value = static_cast<int32_t>(negative ? 0u - v : v);
  return true;
}

int32_t ParseInteger(std::string_view text) {
  int32_t value = 0;
  if (!TryParseInteger(text, value)) RaiseConvertError(text);
  return value;
}

}  // namespace jek
