/*
 * Searches, slices, lower-cases and parses byte strings. Text positions are 1-based, which frees 0
 * to mean no match. FileNamePart scans back for a delimiter, asks IsTrailByte whether the
 * candidate is half of a double-byte character, and lets TextCopy cut out the tail. Returned views
 * point into the caller's bytes and must not outlive them.
 */
#include "core/text_ops.h"

#include <cstring>

#include "core/errors.h"

namespace jek {

int32_t TextPos(std::string_view pattern, std::string_view s) noexcept {
  // Without this test an empty pattern would be found at offset 0 and reported as position 1.
  if (pattern.empty() || s.empty() || pattern.size() > s.size()) return 0;
  if (pattern.size() == 1) {
    const void* at = std::memchr(s.data(), pattern[0], s.size());
    return at ? static_cast<int32_t>(static_cast<const char*>(at) - s.data() + 1) : 0;
  }
  const std::size_t at = s.find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

std::string_view TextCopy(std::string_view s, int64_t index, int64_t count) noexcept {
  const auto length = static_cast<int64_t>(s.size());
  if (length == 0) return {};
  // Raising the index does not shorten count: index -1 with count 2 on "abcd" gives "ab".
  if (index < 1) index = 1;
  if (index > length) return {};
  if (count < 0) return {};
  const int64_t remaining = length - index + 1;
  if (count > remaining) count = remaining;
  return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

HostString TextLower(std::string_view s) {
  HostString lowered = Allocate(static_cast<int64_t>(s.size()));
  if (lowered) {
    std::memcpy(lowered.chars, s.data(), s.size());
    LowerCaseInPlace(lowered.chars, static_cast<uint32_t>(s.size()));
  }
  return lowered;
}

bool IsM3uExtension(std::string_view ext) {
  constexpr std::string_view kLowered = ".m3u";  // TextLower(".M3U")
  // The fixed four-byte copy below relies on this length check.
  if (ext.size() != kLowered.size()) return false;
  char lowered[4];
  std::memcpy(lowered, ext.data(), sizeof lowered);
  LowerCaseInPlace(lowered, sizeof lowered);
  return std::string_view(lowered, sizeof lowered) == kLowered;
}

bool IsTrailByte(std::string_view s, int64_t i, const LeadByteSet& lead_bytes) noexcept {
  if (i <= 1 || i > static_cast<int64_t>(s.size()) || lead_bytes.Empty()) return false;
  int64_t leads = 0;
  // An odd run of lead bytes directly before i means the last one pairs with i. If 0x81 is a lead
  // byte, 81 5C makes 5C a trail byte, while in 81 81 5C the first two pair up and 5C stands
  // alone.
  for (int64_t at = i - 1; at >= 1; --at) {
    if (!lead_bytes.Contains(static_cast<uint8_t>(s[static_cast<std::size_t>(at - 1)]))) break;
    ++leads;
  }
  return (leads % 2) == 1;
}

std::string_view FileNamePart(std::string_view path, const LeadByteSet& lead_bytes) noexcept {
  auto i = static_cast<int64_t>(path.size());
  while (i >= 1) {
    const char b = path[static_cast<std::size_t>(i - 1)];
    if (b == '\\' || b == ':') {
      // Only a lead byte right before it can make the byte a trail byte.
      const bool after_lead =
          i > 1 && lead_bytes.Contains(static_cast<uint8_t>(path[static_cast<std::size_t>(i - 2)]));
      if (!after_lead || !IsTrailByte(path, i, lead_bytes)) break;
      i -= 2;  // the lead byte of the same character goes with it
    } else {
      --i;
    }
  }
  const int64_t delimiter = i < 1 ? 0 : i;
  // The oversized count is capped by TextCopy. With no delimiter the whole path returns; a path
  // ending in one gives an empty view.
  return TextCopy(path, delimiter + 1, static_cast<int64_t>(path.size()));
}

// Leaves value untouched on failure. Leading spaces are skipped, but trailing ones are rejected.
bool TryParseInteger(std::string_view text, int32_t& value) noexcept {
  // Duration fields are a few bytes: a plain loop beats a library call.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') {
      text = text.substr(0, i);
      break;
    }
  }
  std::size_t at = 0;
  const std::size_t end = text.size();
  while (at < end && text[at] == ' ') ++at;
  bool negative = false;
  if (at < end && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  bool hex = false;
  if (at < end && (text[at] == '$' || text[at] == 'x' || text[at] == 'X')) {
    hex = true;
    at += 1;
  } else if (at + 1 < end && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    hex = true;
    at += 2;
  }
  // Catches empty text, a lone sign and a bare prefix such as "0x".
  if (at == end) return false;  // no digit

  uint32_t v = 0;
  if (hex) {
    for (; at < end; ++at) {
      const char c = text[at];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else {
        return false;
      }
      // A larger v would lose its top bits when multiplied by 16. Eight digits still fit, so
      // "$FFFFFFFF" yields -1.
      if (v > 0x0FFFFFFFu) return false;
      v = v * 16 + digit;
    }
  } else {
    for (; at < end; ++at) {
      const char c = text[at];
      if (c < '0' || c > '9') return false;
      // Keeps the next step within 32 bits: 214748364 * 10 + 9 is 2147483649, which the
      // sign-dependent limit after the loop then refuses.
      if (v > 214748364u) return false;
      v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v > (negative ? 2147483648u : 2147483647u)) return false;
  }
  // Negating while unsigned lets 2147483648 become the lowest int32_t without signed overflow.
  value = static_cast<int32_t>(negative ? 0u - v : v);
  return true;
}

int32_t ParseInteger(std::string_view text) {
  int32_t value = 0;
  if (!TryParseInteger(text, value)) RaiseConvertError(text);
  return value;
}

}  // namespace jek
