// SPDX-License-Identifier: MIT
// LeadByteSet and the extension test's lower-casing under the ANSI code page
// Wine takes from LC_ALL.
// ctest runs this suite once with ja_JP.UTF-8 (932) and once with
// ru_RU.UTF-8 (1251), telling the expected code page in JEK_EXPECT_ACP.
#include <cstdlib>
#include <string>

#include "host/windows_api.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using host::HostText;
using host::PluginExports;

class CodePage : public CountingPluginTest {
 protected:
  void SetUp() override {
    const char* expected = std::getenv("JEK_EXPECT_ACP");
    ASSERT_NE(expected, nullptr) << "run through ctest, which sets LC_ALL and JEK_EXPECT_ACP";
    acp_ = static_cast<UINT>(std::atoi(expected));
    ASSERT_EQ(GetACP(), acp_) << "Wine did not take the code page from LC_ALL";
    CountingPluginTest::SetUp();
  }
  // The title derived for a path line, read in a fresh pairing (counters equal).
  std::string DerivedTitle(const std::string& path, uint32_t strip_ext) {
    HostText line = Text(path);
    In(line.Get(), strip_ext, 1);
    std::string title = OutTitle();
    plugin().Call(&PluginExports::Clear, 0);
    return title;
  }
  UINT acp_ = 0;
};

struct TitleCase {
  const char* label;
  const char* path;
  uint32_t strip_ext;
  const char* title_932;   // 0x81-0x9F and 0xE0-0xFC begin a character
  const char* title_1251;  // single-byte: every 0x5C is a backslash
};

const TitleCase kTitles[] = {
    {"0x5C as a trail byte",
     "D:\\\x95\x5C"
     "a.mp3",
     0,
     "\x95\x5C"
     "a.mp3",
     "a.mp3"},
    {"the same with StripExt",
     "D:\\\x95\x5C"
     "a.mp3",
     1,
     "\x95\x5C"
     "a",
     "a"},
    {"two lead bytes: even run",
     "D:\\\x95\x95\x5C"
     "a.mp3",
     0, "a.mp3", "a.mp3"},
    {"three lead bytes: odd run",
     "D:\\\x95\x95\x95\x5C"
     "a.mp3",
     0,
     "\x95\x95\x95\x5C"
     "a.mp3",
     "a.mp3"},
    {"0x5C after a single-byte katakana",
     "D:\\\xB1\x5C"
     "a.mp3",
     0, "a.mp3", "a.mp3"},
    {"colon as a trail byte", "D:\\\x81:b.mp3", 0, "\x81:b.mp3", "b.mp3"},
};

TEST_F(CodePage, DerivedTitlesFollowTheLeadBytesOfTheCodePageAtLoad) {
  for (const TitleCase& c : kTitles) {
    const std::string expected = acp_ == 932 ? c.title_932 : c.title_1251;
    EXPECT_EQ(DerivedTitle(c.path, c.strip_ext), expected) << c.label;
  }
}

struct ExtensionCase {
  const char* label;
  const char* ext;
  bool accepted;
};

TEST_F(CodePage, TheExtensionTestLowerCasesOnlyWhatEqualsM3U) {
  const ExtensionCase cases[] = {
      {"upper case", ".M3U", true},
      {"mixed case", ".m3U", true},
      {"Cyrillic capital Em (1251)",
       ".\xCC"
       "3U",
       false},
      {"Cyrillic small em (1251)",
       ".\xEC"
       "3u",
       false},
      {"full-width .M3U (932)", "\x81\x44\x82\x6C\x82\x52\x82\x74", false},
      {"double-byte character ending in 'M' (932)", ".\x83M3U", false},
  };
  for (const ExtensionCase& c : cases) {
    HostText ext = Text(c.ext);
    HostText line = Text("C:\\Music\\song.mp3");
    plugin().Call(&PluginExports::Clear, 0);
    plugin().Call(&PluginExports::In, 0, line.Get(), ext.Get(), 1, 1);
    EXPECT_EQ(OutPath().empty(), !c.accepted) << c.label;
    // The writer applies the same test.
    HostText saved = Var();
    plugin().Call(&PluginExports::InSave, 0, line.Get(), line.Get(), ext.Get());
    plugin().Call(&PluginExports::OutSave, saved.Var());
    EXPECT_EQ(saved.View().empty(), !c.accepted) << c.label;
  }
}

}  // namespace
}  // namespace jek::wine_test
