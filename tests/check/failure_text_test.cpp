// SPDX-License-Identifier: MIT
// How a failure shows the values it compares: its rule's label first, short
// texts whole, long ones cut to a readable length with their length said,
// and two long texts from a little before the first byte they differ in.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "checker/check_context.h"
#include "checker/rule.h"

namespace jek::check {
namespace {

// Pins the exact wording of failures at three levels: the rule label put in front, the lines a
// CheckContext collects, and the quoted texts themselves. Labels are checked both ways, from rule
// to text and back, and an unknown one gives no rule. The table kShown feeds one parameterised
// test of TextDifference, while ShownLiteral is tested apart.
TEST(FailureText, NamesTheRuleByTheLabelOfTheDocument) {
  EXPECT_EQ(LabelOf(Rule::K4), "K4");
  EXPECT_EQ(RuleFailure(Rule::X16, "what differed"), "[X16] what differed");
  EXPECT_EQ(RuleLabelled("S12"), Rule::S12);
  EXPECT_FALSE(RuleLabelled("S99").has_value());
  EXPECT_FALSE(RuleLabelled("").has_value());
}

TEST(FailureText, EveryFailureOfAContextNamesItsRule) {
  CheckContext c("none.dll", nullptr);
  EXPECT_TRUE(c.Expect(Rule::K4, true, "kept"));
  EXPECT_FALSE(c.ExpectNumber(Rule::K4, 3, 2, "holders"));
  EXPECT_FALSE(c.ExpectText(Rule::R9, "song.mp3", "song", "the title"));
  // Three calls leave two failures, since a check that holds records nothing. ASSERT ends the test
  // here rather than index past the end.
  ASSERT_EQ(c.Failures().size(), 2u);
  EXPECT_EQ(c.Failures()[0], "[K4] holders: 3 where 2 was due");
  EXPECT_EQ(c.Failures()[1], "[R9] the title: \"song.mp3\" where \"song\" was due");
}

struct Shown {
  const char* label;
  std::string actual, expected;
  std::string says;  // TextDifference(actual, expected)
};

// Both long texts must stay above kShown, which copies them: initialisation within a file runs in
// order of definition.
const std::string k48(kShownBytes, 'a');
const std::string k4096(4096, 'b');

// Texts that first differ at byte 100 are shown from byte 92, 8 bytes earlier, for kShownBytes
// bytes: 8 c, the X, then kShownBytes - 9 more c. In the last row the cut starts at 52 and reaches
// both ends, so no dots follow.
const Shown kShown[] = {
    {"short texts whole", "abc", "abd", "\"abc\" where \"abd\" was due"},
    {"escaped bytes", "a\r\n\"\x01", "", "\"a\\r\\n\\\"\\x01\" where \"\" was due"},
    {"as long as is shown, whole", k48, "", "\"" + k48 + "\" where \"\" was due"},
    {"a long text cut after what is shown", k4096, "x",
     "from byte 0 on, \"" + std::string(kShownBytes, 'b') +
         "\"... (4096 bytes) where \"x\" (1 byte) was due"},
    {"two long texts from before the first byte they differ in",
     std::string(100, 'c') + "X" + std::string(100, 'c'), std::string(201, 'c'),
     "from byte 100 on, ...\"" + std::string(8, 'c') + "X" + std::string(kShownBytes - 9, 'c') +
         "\"... (201 bytes) where ...\"" + std::string(kShownBytes, 'c') +
         "\"... (201 bytes) was due"},
    {"a long text that ends where the other goes on", std::string(60, 'd'), std::string(61, 'd'),
     "from byte 60 on, ...\"" + std::string(8, 'd') + "\" (60 bytes) where ...\"" +
         std::string(9, 'd') + "\" (61 bytes) was due"},
};

// GoogleTest finds this by the argument's namespace, so it must stay beside Shown.
void PrintTo(const Shown& shown, std::ostream* out) { *out << shown.label; }

class FailureTextShows : public ::testing::TestWithParam<Shown> {};

TEST_P(FailureTextShows, WhatDifferedAtAReadableLength) {
  const Shown& shown = GetParam();
  EXPECT_EQ(TextDifference(shown.actual, shown.expected), shown.says);
}

INSTANTIATE_TEST_SUITE_P(Texts, FailureTextShows, ::testing::ValuesIn(kShown),
                         [](const auto& param_info) {
                           std::string name = param_info.param.label;
                           for (char& c : name) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so two labels must not differ in punctuation alone.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(FailureText, ShownLiteralCutsALongTextAndSaysItsLength) {
  EXPECT_EQ(ShownLiteral("#EXTM3U\r\n"), "\"#EXTM3U\\r\\n\"");
  EXPECT_EQ(ShownLiteral(k4096), "\"" + std::string(kShownBytes, 'b') + "\"... (4096 bytes)");
}

}  // namespace
}  // namespace jek::check
