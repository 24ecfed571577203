/* SPDX-License-Identifier: MIT */
// Plain reference versions of the text operations that the reader and the
// writer are built on, written for clarity rather than speed, to check the
// real ones against. Positions are 1-based as in the real operations; results
// are offsets into the argument so that a caller can check bounds as well.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jek::model {

// Which byte values begin a two-byte character.
using LeadBytes = std::array<bool, 256>;

// Where a piece of a text lies: `offset` bytes in, `length` bytes long.
struct Span {
  std::size_t offset = 0;
  std::size_t length = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// Position of the first occurrence of `pattern` in `s`, trying every start
// position in turn; 0 when absent or when either text is empty.
int32_t ReferenceTextPos(std::string_view pattern, std::string_view s);

// The bytes at positions max(index, 1), max(index, 1) + 1, ... that exist in
// `s`, at most `count` of them, collected one position at a time.
Span ReferenceTextCopy(std::string_view s, int64_t index, int64_t count);

// How a forward reading, character by character, sees each byte of `s`.
enum class ByteRole : uint8_t {
  Single,  // a character of one byte (a lead byte at the very end included)
  Lead,    // first byte of a two-byte character
  Trail,   // second byte of a two-byte character
};
ByteRole RoleAt(std::string_view s, std::size_t i, const LeadBytes& lead);

// The file name after the last delimiter, read forwards one character at a
// time. A one-byte backslash or colon is a delimiter. In a two-byte character
// the second byte never is, and the first byte is one only when it is a
// backslash or colon itself and the second byte is not (a delimiter byte that
// is the second byte takes its first byte along with it).
Span ReferenceFileNamePart(std::string_view path, const LeadBytes& lead);

// The bytes of `s` with 'A'..'Z' lower-cased and every other byte kept.
std::string ReferenceAsciiLower(std::string_view s);

}  // namespace jek::model
