// SPDX-License-Identifier: MIT
#include "tests/support/text_model.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_test.h"

namespace jek::testing {
namespace {

using namespace std::string_literals;

// Checks the text helpers of the test support: the search TextPos against a table of plain
// strings, TextLower and Concat on counted records. The record tests run under fixtures derived
// from MemoryTest and look at the reference count as well as the bytes, so right text with a wrong
// count still fails. NUL bytes inside the inputs show that a length, not a terminator, bounds each
// text.
class TextLowerTest : public MemoryTest {};
class ConcatTest : public MemoryTest {};

struct PosCase {
  std::string pattern, text;
  // Position counted from 1, with 0 for no match and for an empty pattern. A NUL counts as a byte:
  // in "ab\0c" the c is found at 4.
  int32_t expected;
};

TEST(TextPos, FindsTheFirstOccurrenceByteForByte) {
  const PosCase cases[] = {
      {",", "a,b,c", 2},
      {"#EXTINF:", "#extinf:215,x", 0},
      {":\\", "C:\\Music", 2},
      {"aab", "aaab", 2},
      {"abc", "abc", 1},
      {"abcd", "abc", 0},
      {"", "abc", 0},
      {"a", "", 0},
      {"", "", 0},
      {"\0"s, "ab\0c"s, 3},
      {"c", "ab\0c"s, 4},
      {"\r\n", "x\r\n", 2},
      // Patterns of several bytes found further in, at the very end, or only
      // after a false start that shares their first bytes.
      {"#EXTINF:", "xx#EXTINF:1", 3},
      {".mp3", "a.mp3.mp3", 2},
      {"abc", "ababc", 3},
      {"\r\n", "abc\r\n", 4},
      {"xyz", "0123xyz", 5},
      {"xyz", "0123xy", 0},
      {"aab", "aaaaaab", 5},
      {"\\a", "C:\\b\\a", 5},
      // Bytes >= 0x80, and texts longer than a few machine words.
      {"\xE9t\xE9", "\xE9t\xC9\xE9t\xE9", 4},
      {"\xFF", "\x7F\xFE\xFF", 3},
      {"yz", std::string(37, 'y') + "yz", 38},
      {"yz", std::string(40, 'y'), 0},
      {"\0\0"s, std::string(19, 'a') + "\0a\0\0"s, 22},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextPos(c.pattern, c.text), c.expected)
        << "'" << c.pattern << "' in '" << c.text << "'";
  }
}

TEST_F(TextLowerTest, CopiesAndKeepsTheLength) {
  const struct {
    std::string in, out;
  } cases[] = {
      {".M3U", ".m3u"}, {"ABC xyz 123", "abc xyz 123"}, {"A\0B"s, "a\0b"s}, {"\xC0Z", "\xC0z"}};
  for (const auto& c : cases) {
    HeldText source(c.in);
    HeldText lowered;
    *lowered.var() = TextLower(View(source.get()));
    EXPECT_EQ(lowered.str(), c.out);
    EXPECT_EQ(source.str(), c.in) << "the argument itself must not change";
    // A count of 1 means that the result has a single holder and shares no record with the source.
    EXPECT_EQ(RefCountOf(lowered.get()), 1);
  }
  EXPECT_FALSE(TextLower(""));
}

TEST_F(ConcatTest, JoinsInOrderAndMayReadTheVariablesRecord) {
  HeldText a("ab"), c("c"), d("d\0e"s);
  HostString v{};
  Concat(&v, {a.get(), HostString{}, c.get()});
  EXPECT_EQ(Str(v), "abc");
  EXPECT_EQ(RefCountOf(v), 1);

  Concat(&v, {v, d.get()});
  EXPECT_EQ(Str(v), "abcd\0e"s);
  EXPECT_EQ(RefCountOf(v), 1) << "the old record was given up";

  // The target is also the first and the last part: 6 + 1 + 6 bytes give 13, which fails if the
  // old record goes before both reads.
  Concat(&v, {v, c.get(), v});
  EXPECT_EQ(Str(v), "abcd\0ecabcd\0e"s) << "the own record is read before it is given up";

  Concat(&v, {HostString{}, c.get()});
  EXPECT_EQ(v, c.get()) << "with one part empty the other is simply assigned";

  // With no part holding text the variable ends up empty, and so no longer refers to the record of
  // c.
  Concat(&v, {HostString{}, HostString{}});
  EXPECT_FALSE(v);
  EXPECT_EQ(a.str(), "ab");
}

}  // namespace
}  // namespace jek::testing
