// SPDX-License-Identifier: MIT
#include "core/byte_search.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace jek {
namespace {

// The answer by definition: the first equal byte, one at a time.
const char* FirstEqual(const char* p, std::size_t n, char byte) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == byte) return p + i;
  }
  return nullptr;
}

constexpr auto B(int value) { return static_cast<char>(value); }

struct SearchedByte {
  const char* label;
  char byte;
};

// The bytes searched for: the line scans' own, NUL, and bytes whose pattern
// has high bits set or sits at either end of a byte's range.
constexpr SearchedByte kSearched[] = {
    {"'#'", '#'},      {"','", ','},      {"NUL", '\0'},     {"0x01", B(0x01)},
    {"0x7F", B(0x7F)}, {"0x80", B(0x80)}, {"0xFF", B(0xFF)},
};

// What fills the bytes that do not match, as a function of the searched byte:
// its neighbours and the byte with its low or high bit flipped are the values
// a word-at-a-time test confuses most easily (borrows and carries between
// bytes), NUL and 0xFF the extremes.
struct Filler {
  const char* label;
  char (*make)(char searched, std::size_t index);
};

constexpr Filler kFillers[] = {
    {"low bit flipped", [](char s, std::size_t) { return B(s ^ 0x01); }},
    {"high bit flipped", [](char s, std::size_t) { return B(s ^ 0x80); }},
    {"one more", [](char s, std::size_t) { return B(s + 1); }},
    {"NUL or 0x01", [](char s, std::size_t) { return s == '\0' ? B(0x01) : '\0'; }},
    {"0xFF or 0xFE", [](char s, std::size_t) { return s == B(0xFF) ? B(0xFE) : B(0xFF); }},
    {"mixed",
     [](char s, std::size_t i) {
       const char c = B(static_cast<int>(i * 37 + 0x41));
       return c == s ? B(c ^ 0x02) : c;
     }},
};

// Searches a text of `n` bytes of `filler`, starting `offset` bytes into its
// allocation, that holds the searched byte at `at` (none when `at` is `n`)
// and again at its end; the text ends where its allocation ends, so a read
// past the end is caught by the sanitizers.
void ExpectFirstFound(const SearchedByte& searched, const Filler& filler, std::size_t offset,
                      std::size_t n, std::size_t at) {
  const auto buffer = std::make_unique<char[]>(offset + n);
  char* const text = buffer.get() + offset;
  for (std::size_t i = 0; i < n; ++i) text[i] = filler.make(searched.byte, i);
  if (at < n) text[at] = searched.byte;
  if (at + 1 < n) text[n - 1] = searched.byte;  // a later match is not the answer
  const char* const expected = FirstEqual(text, n, searched.byte);
  ASSERT_EQ(expected, at < n ? text + at : nullptr);
  ASSERT_EQ(FindByteByWords(text, n, searched.byte), expected)
      << searched.label << " among " << filler.label << ": length " << n << ", offset " << offset
      << ", at " << at;
  ASSERT_EQ(FindByte(text, n, searched.byte), expected)
      << searched.label << " among " << filler.label << ": length " << n << ", offset " << offset
      << ", at " << at;
}

// Every length up to six words and a tail, every start alignment within a
// word, every position of the match (and none), with a second match after
// the first.
TEST(ByteSearch, FindsTheFirstEqualByteAtEveryPositionAndAlignment) {
  constexpr std::size_t kWord = sizeof(void*);
  constexpr std::size_t kMaxLength = 6 * kWord + 3;  // three steps of two words, a tail
  for (const auto& searched : kSearched) {
    for (const auto& filler : kFillers) {
      for (std::size_t offset = 0; offset < kWord; ++offset) {
        for (std::size_t n = 0; n <= kMaxLength; ++n) {
          // position n: no match at all
          for (std::size_t at = 0; at <= n; ++at) {
            ASSERT_NO_FATAL_FAILURE(ExpectFirstFound(searched, filler, offset, n, at));
          }
        }
      }
    }
  }
}

TEST(ByteSearch, EmptySpanWithoutBytesFindsNothing) {
  EXPECT_EQ(FindByteByWords(nullptr, 0, '\0'), nullptr);
  EXPECT_EQ(FindByte(nullptr, 0, '#'), nullptr);
}

// Every byte value searched in a text holding each value once: the answer is
// the value's own place.
TEST(ByteSearch, FindsEachOfTheTwoHundredAndFiftySixValues) {
  char all[256];
  for (int v = 0; v < 256; ++v) all[v] = B(255 - v);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(FindByteByWords(all, sizeof all, B(v)), all + (255 - v)) << "value " << v;
    EXPECT_EQ(FindByte(all, sizeof all, B(v)), all + (255 - v)) << "value " << v;
  }
}

}  // namespace
}  // namespace jek
