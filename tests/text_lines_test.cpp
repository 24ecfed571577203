// SPDX-License-Identifier: MIT
// util's line splitting and digit reading: each rule of a break, shown by
// the texts where the rules part.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "util/ascii.h"
#include "util/hex.h"
#include "util/lines.h"

namespace jek::util {
namespace {

using Lines = std::vector<std::string_view>;

// The lines one taker gives for the whole of `text`.
template <class Take>
Lines AllLines(std::string_view text, Take take) {
  Lines lines;
  while (!text.empty()) lines.push_back(take(text));
  return lines;
}

TEST(TextLines, EachTakerHasItsOwnBreaks) {
  struct Case {
    std::string_view text;
    Lines any_break;  // TakeLine: CR LF, LF and a lone CR
    Lines feed_only;  // TakeLine(rest, "\n"): LF alone, the CR kept
    Lines output;     // TakeFeedLine: LF, a CR that ends the line dropped
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"", {}, {}, {}},
      {"a\r\nb", {"a", "b"}, {"a\r", "b"}, {"a", "b"}},
      {"a\rb\n", {"a", "b"}, {"a\rb"}, {"a\rb"}},
      {"a\n\nb\r", {"a", "", "b"}, {"a", "", "b\r"}, {"a", "", "b"}},
      {"a\r\r\n", {"a", ""}, {"a\r\r"}, {"a\r"}},
      {"\0x\n"sv, {"\0x"sv}, {"\0x"sv}, {"\0x"sv}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllLines(c.text, [](std::string_view& r) { return TakeLine(r); }), c.any_break)
        << testing::PrintToString(c.text);
    EXPECT_EQ(AllLines(c.text, [](std::string_view& r) { return TakeLine(r, "\n"); }), c.feed_only)
        << testing::PrintToString(c.text);
    EXPECT_EQ(AllLines(c.text, [](std::string_view& r) { return TakeFeedLine(r); }), c.output)
        << testing::PrintToString(c.text);
    EXPECT_EQ(SplitLines(c.text), c.any_break) << testing::PrintToString(c.text);
  }
}

TEST(TextDigits, HexDigitsInEitherCaseAndNothingElse) {
  const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15},
                                        {'f', 15}, {'g', -1}, {'G', -1}, {'/', -1},
                                        {':', -1}, {'@', -1}, {'`', -1}, {'\xC1', -1}};
  for (const auto& [c, value] : cases) EXPECT_EQ(HexDigitValue(c), value) << c;
}

TEST(TextAscii, StartsWithNoCaseFoldsAsciiOnly) {
  EXPECT_TRUE(StartsWithNoCase("FILE:///x", "file:"));
  EXPECT_TRUE(StartsWithNoCase("file:", "file:"));
  EXPECT_FALSE(StartsWithNoCase("fil", "file:"));
  EXPECT_FALSE(StartsWithNoCase("\xC6ILE:", "file:"));
}

}  // namespace
}  // namespace jek::util
