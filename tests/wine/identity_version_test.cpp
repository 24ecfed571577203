// The identity texts through the exports, and the version resource as
// Windows' version API reads it from the DLL file.
#include <string>
#include <vector>

#include "host/version_resource.h"
#include "host/windows_api.h"
#include "identity/identity_config.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using host::HostText;
using host::PluginExports;

// UTF-8 source text in a Windows code page, converted by Windows itself.
std::string InCodePage(const char* utf8, UINT code_page) {
  wchar_t wide[512];
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 512);
  char bytes[1024];
  const int m =
      WideCharToMultiByte(code_page, 0, wide, n - 1, bytes, sizeof bytes, nullptr, nullptr);
  return std::string(bytes, static_cast<std::size_t>(m));
}

std::wstring Wide(const std::string& bytes, UINT code_page) {
  wchar_t wide[512];
  const int n =
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 512);
  return std::wstring(wide, static_cast<std::size_t>(n));
}

std::wstring PluginPathW() { return Wide(PluginPath(), CP_ACP); }

using IdentityTest = CountingPluginTest;

TEST_F(IdentityTest, TheExportsAnswerTheirTexts) {
  const std::string bar = "|||||***************M3U***************|||||";
  const std::string cr2 = "\r\r";
  struct TextCase {
    void (__stdcall* PluginExports::*fn)(char**);
    std::string expected;
  };
  const TextCase cases[] = {
      {&PluginExports::DllInfo, "Velmora PlayList {Winamp M3U ver. 1.0}"},
      {&PluginExports::About, JEK_TRADEMARK_LINE + cr2 + JEK_COPYRIGHT_LINE + cr2 +
                                  "Library Velmora PlayList Plugin" + cr2 + "Version 1.0"},
      {&PluginExports::Info, bar + cr2 +
                                 InCodePage("Поддержка списков воспроизведения: M3U", 1251) + cr2 +
                                 InCodePage("Сайт разработчика: ", 1251) + JEK_WEB_SITE + cr2 +
                                 InCodePage("Электронная почта: ", 1251) + JEK_EMAIL + cr2 + bar},
  };
  for (const TextCase& c : cases) {
    HostText out = Text("replaced");
    plugin().Call(c.fn, out.Var());
    EXPECT_EQ(Str(out.View()), c.expected);
    EXPECT_EQ(out.RefCount(), 1);
  }
  HostText out = Var();
  plugin().Call(&PluginExports::Ext, out.Var(), 1);
  EXPECT_EQ(out.View(), "*.M3U");
  plugin().Call(&PluginExports::ExtInfo, out.Var(), 1);
  EXPECT_EQ(out.View(), "Winamp PlayList");
  EXPECT_EQ(plugin().Call(&PluginExports::Count) & 0xFF, 1u);
}

TEST(VersionResourceTest, TheFixedPartGivesVersionsTypeOsAndFlags) {
  const host::VersionResource version = host::ReadVersionResource(PluginPathW());
  const VS_FIXEDFILEINFO& f = version.fixed;
  EXPECT_EQ(f.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(f.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(f.dwFileVersionLS, 0x0000000Fu);
  EXPECT_EQ(f.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(f.dwProductVersionLS, 0x0000000Fu);
  EXPECT_EQ(f.dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(f.dwFileFlags, 0u);
  EXPECT_EQ(f.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(f.dwFileType, static_cast<DWORD>(VFT_DLL));
  ASSERT_EQ(version.translations.size(), 1u);
  EXPECT_EQ(version.translations[0].first, 0x0409);
  EXPECT_EQ(version.translations[0].second, 1252);
}

TEST(VersionResourceTest, TheStringTableHoldsEveryEntryInOrder) {
  const host::VersionResource version = host::ReadVersionResource(PluginPathW());
  EXPECT_EQ(_wcsicmp(version.table_key.c_str(), L"040904E4"), 0) << "U.S. English, code page 1252";
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {L"CompanyName", Wide(JEK_AUTHOR_NAME, 1252)},
      {L"FileDescription", L"PlayList Plugin M3U"},
      {L"FileVersion", L"1.0.0.15"},
      {L"InternalName", L"JEK_PL_M3U"},
      {L"LegalCopyright", Wide(JEK_COPYRIGHT_LINE, 1252)},
      {L"LegalTrademarks", L"\u00AE " + Wide(JEK_MAKER_NAME, 1252)},
      {L"OriginalFilename", L"JEK_PL_M3U.dll"},
      {L"ProductName", Wide(JEK_PRODUCT_ABBREVIATION, 1252)},
      {L"ProductVersion", L"1.0.0.0"},
      {L"Comments", L"Velmora PlayList Plugin"},
      {L"E-mail:", Wide(JEK_EMAIL, 1252)},
      {L"Web-sait:", Wide(JEK_WEB_SITE, 1252)},
  };
  EXPECT_EQ(version.strings, expected);
  EXPECT_EQ(std::wstring(JEK_PRODUCT_ABBREVIATION, JEK_PRODUCT_ABBREVIATION + 3).size(), 3u);
  // Each entry also through VerQueryValueW's own lookup.
  for (const auto& [key, value] : expected) {
    std::wstring found;
    ASSERT_TRUE(host::QueryVersionString(PluginPathW(), version.table_key, key, &found))
        << std::string(key.begin(), key.end());
    EXPECT_EQ(found, value);
  }
}

}  // namespace
}  // namespace jek::wine_test
