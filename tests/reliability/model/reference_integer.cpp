// SPDX-License-Identifier: MIT
#include "tests/reliability/model/reference_integer.h"

namespace jek::model {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int DecimalDigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// The digits with leading zeros removed; "0" stays one digit so that an
// all-zero run still counts as a number.
std::string_view Significant(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// The 32 bits that the significant hexadecimal `digits` spell, read as a
// signed number; '-' (`negative`) negates modulo 2^32. None past 8 digits.
std::optional<int32_t> HexValue(std::string_view digits, bool negative) {
  if (digits.size() > 8) return std::nullopt;
  uint64_t magnitude = 0;
  for (char c : digits) magnitude = magnitude * 16 + static_cast<uint64_t>(HexDigitValue(c));
  auto value = static_cast<int64_t>(magnitude);
  if (value >= (int64_t{1} << 31)) value -= int64_t{1} << 32;
  if (negative) {
    value = -value;
    if (value >= (int64_t{1} << 31)) value -= int64_t{1} << 32;
  }
  return static_cast<int32_t>(value);
}

// The number that the significant decimal `digits` spell, `negative` or
// not; none beyond the range of 32 bits.
std::optional<int32_t> DecimalValue(std::string_view digits, bool negative) {
  if (digits.size() > 10) return std::nullopt;
  int64_t magnitude = 0;
  for (char c : digits) magnitude = magnitude * 10 + DecimalDigitValue(c);
  const int64_t limit = negative ? (int64_t{1} << 31) : (int64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::optional<int32_t> ReferenceParseInteger(std::string_view text) {
  // Whatever follows a NUL byte is not part of the number.
  std::string_view rest = text.substr(0, text.find('\0'));

  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);

  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }

  int base = 10;
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    base = 16;
    rest.remove_prefix(1);
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    rest.remove_prefix(2);
  }

  if (rest.empty()) return std::nullopt;
  for (char c : rest) {
    if ((base == 16 ? HexDigitValue(c) : DecimalDigitValue(c)) < 0) return std::nullopt;
  }

  const std::string_view digits = Significant(rest);
  return base == 16 ? HexValue(digits, negative) : DecimalValue(digits, negative);
}

std::string ReferenceConvertMessage(std::string_view text) {
  std::string message = "'";
  message.append(text);
  message.append("' is not a valid integer value");
  return message;
}

}  // namespace jek::model
