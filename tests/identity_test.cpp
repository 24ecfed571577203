// SPDX-License-Identifier: MIT
#include "identity/identity_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "identity/identity_config.h"
#include "tests/support/memory_test.h"

namespace jek {
namespace {

using testing::HeldText;
using testing::Str;

// Pins the texts the plugin reports about itself and the way they reach the host. The constant
// texts are compared byte for byte, then the Store functions are shown to put a counted copy of
// them into a host variable. The two format queries also take a format number and leave the
// variable alone when they do not know it.
class IdentityTest : public testing::MemoryTest {};

// The texts byte for byte: what the interface fixes is written here, and the
// fields a packager sets in cmake/Identity.cmake (the maker, the years, the
// author, the web site, the e-mail address) come from the configuration, so
// that a rebrand changes only the texts made from them.
TEST_F(IdentityTest, TextsByteForByte) {
  // A std::string, so that the + chains below have a string to join to; two literals cannot be
  // added.
  const std::string maker = JEK_MAKER_NAME;
  EXPECT_EQ(PluginDescriptionText(), "Velmora PlayList {Winamp M3U ver. 1.0}");
  EXPECT_EQ(FormatPatternText(), "*.M3U");
  EXPECT_EQ(FormatDescriptionText(), "Winamp PlayList");
  EXPECT_EQ(CreditsText(), "\xAE " + maker + "\r\r" + maker + " " + JEK_RELEASE_YEARS + " " +
                               JEK_AUTHOR_NAME +
                               "\r\rLibrary Velmora PlayList Plugin\r\rVersion 1.0");
  const std::string border = "|||||***************M3U***************|||||";
  // JEK_WEB_SITE and JEK_EMAIL stand right beside literals, so they must be string literals
  // themselves. A hex escape takes in every hex digit after it, which is why each run of escapes
  // ends before a space or a colon.
  EXPECT_EQ(ContactText(),
            border +
                "\r\r"
                // Windows-1251 bytes of the Russian paragraphs.
                "\xCF\xEE\xE4\xE4\xE5\xF0\xE6\xEA\xE0 \xF1\xEF\xE8\xF1\xEA\xEE\xE2 "
                "\xE2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xFF: M3U\r\r"
                "\xD1\xE0\xE9\xF2 \xF0\xE0\xE7\xF0\xE0\xE1\xEE\xF2\xF7\xE8\xEA\xE0: " JEK_WEB_SITE
                "\r\r"
                "\xDD\xEB\xE5\xEA\xF2\xF0\xEE\xED\xED\xE0\xFF \xEF\xEE\xF7\xF2\xE0: " JEK_EMAIL
                "\r\r" +
                border);
}

TEST_F(IdentityTest, ContactTextHasFiveParagraphsWithEqualEnds) {
  const std::string info(ContactText());
  std::size_t separators = 0;
  // Steps over both bytes of a pair, so three CRs in a row count as one separator. Border, three
  // paragraphs and border give 4.
  for (std::size_t at = info.find("\r\r"); at != std::string::npos; at = info.find("\r\r", at + 2))
    ++separators;
  EXPECT_EQ(separators, 4u);
  EXPECT_EQ(info.find('\n'), std::string::npos);
  EXPECT_EQ(info.substr(0, info.find("\r\r")), info.substr(info.rfind("\r\r") + 2));
}

TEST_F(IdentityTest, EachCallStoresAFreshRecord) {
  using Store = void (*)(HostString*);
  const struct {
    const char* name;
    // A plain function pointer, to which the captureless lambdas convert; they fix the format at
    // 1.
    Store store;
    std::string_view text;
  } stores[] = {{"StorePluginDescription", StorePluginDescription, PluginDescriptionText()},
                {"StoreCredits", StoreCredits, CreditsText()},
                {"StoreContact", StoreContact, ContactText()},
                {"StoreFormatPattern", [](HostString* out) { StoreFormatPattern(out, 1); },
                 FormatPatternText()},
                {"StoreFormatDescription", [](HostString* out) { StoreFormatDescription(out, 1); },
                 FormatDescriptionText()}};
  for (const auto& s : stores) {
    HeldText out("previous");
    s.store(out.var());
    EXPECT_EQ(out.str(), s.text) << s.name;
    EXPECT_EQ(RefCountOf(out.get()), 1) << s.name << ": a copy, never the constant";
    const HostString first = out.get();
    HostString kept{};
    // The extra reference keeps the first record alive, so its address cannot be reused and a
    // different handle below proves a new record.
    Assign(&kept, first);
    s.store(out.var());
    EXPECT_NE(out.get(), first) << s.name << ": a second call makes a new record";
    EXPECT_EQ(Str(kept), s.text) << s.name << ": the text handed out earlier is unchanged";
    Release(&kept);
  }
}

TEST_F(IdentityTest, FormatQueriesAnswerOnlyForFormatOne) {
  // Only the low byte of the format counts: 257 is 0x101 and 0xFFFFFF01 ends in 01, so both
  // answer, while 256 is 0x100 and does not.
  const struct {
    uint32_t format;
    bool answers;
  } cases[] = {{1, true}, {257, true}, {0xFFFFFF01u, true}, {0, false}, {2, false}, {256, false}};
  for (const auto& c : cases) {
    for (auto query : {StoreFormatPattern, StoreFormatDescription}) {
      HeldText out("untouched");
      const HostString before = out.get();
      query(out.var(), c.format);
      if (c.answers) {
        EXPECT_NE(out.get(), before) << c.format;
      } else {
        EXPECT_EQ(out.get(), before) << c.format;
        EXPECT_EQ(RefCountOf(out.get()), 1) << c.format;
        EXPECT_EQ(out.str(), "untouched");
      }
    }
  }
  // FormatCount tells the host how many formats to ask for: each of them answers,
  // the next one does not.
  for (uint32_t format = 1; format <= FormatCount() + 1u; ++format) {
    HeldText out("untouched");
    const HostString before = out.get();
    StoreFormatPattern(out.var(), format);
    // Together with the cases above, where 1 answers and 2 does not, this holds only for a
    // FormatCount of 1; the loop then tries 1 and 2.
    EXPECT_EQ(out.get() != before, format <= FormatCount()) << format;
  }
}

}  // namespace
}  // namespace jek
