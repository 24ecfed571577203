// SPDX-License-Identifier: MIT
// The fixed texts that name the plug-in and its format, and the version
// resource of the file. What they must say is written here, byte for byte;
// only two kinds of value come from elsewhere, on purpose: the version
// numbers, from the build's project(VERSION) (JEK_CHECK_VERSION_*), and the
// fields a packager sets in cmake/Identity.cmake (JEK_MAKER_NAME and the
// others: the maker, the years, the author, the web site, the e-mail address
// and the product abbreviation), whose lines say so when they differ.
#include <string>
#include <vector>

#include "checker/checks.h"
#include "host/plugin_exports.h"
#include "host/version_resource.h"
#include "host/windows_api.h"
#include "util/text_codes.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

// Windows-1251 bytes of the Cyrillic phrases of the information text.
constexpr char kSupportLine[] =
    "\xCF\xEE\xE4\xE4\xE5\xF0\xE6\xEA\xE0 \xF1\xEF\xE8\xF1\xEA\xEE\xE2 "
    "\xE2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xFF: M3U";
constexpr char kSiteLabel[] = "\xD1\xE0\xE9\xF2 \xF0\xE0\xE7\xF0\xE0\xE1\xEE\xF2\xF7\xE8\xEA\xE0: ";
constexpr char kMailLabel[] = "\xDD\xEB\xE5\xEA\xF2\xF0\xEE\xED\xED\xE0\xFF \xEF\xEE\xF7\xF2\xE0: ";

// The fields a packager sets, as the identity configuration gives them.
const std::string kMaker = JEK_MAKER_NAME;
// Used twice below: inside JEK_PL_About's expected text and, widened, as the LegalCopyright entry,
// so both must carry the same line.
const std::string kCopyright =
    std::string(JEK_MAKER_NAME) + " " + JEK_RELEASE_YEARS + " " + JEK_AUTHOR_NAME;
// Appended to the report of a differing resource entry, so that the reader looks at the
// configuration before suspecting the plug-in.
constexpr const char* kPackagerField = " (a packager's field)";

// The version of the build.
constexpr uint32_t kVersion[4] = {JEK_CHECK_VERSION_MAJOR, JEK_CHECK_VERSION_MINOR,
                                  JEK_CHECK_VERSION_PATCH, JEK_CHECK_VERSION_TWEAK};

std::wstring VersionText(uint32_t build) {
  return std::to_wstring(kVersion[0]) + L"." + std::to_wstring(kVersion[1]) + L"." +
         std::to_wstring(kVersion[2]) + L"." + std::to_wstring(build);
}

std::string Narrow(const std::wstring& wide) {
  std::string text;
  for (const wchar_t c : wide) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      text += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return text;
}

}  // namespace

void CheckIdentityTexts(CheckContext& c) {
  // Opens and closes JEK_PL_Info's text, so one constant serves both ends.
  const std::string bar = "|||||***************M3U***************|||||";
  // The separators are bare carriage returns, two between parts; a line feed in the export's text
  // would be a difference.
  const std::string cr2 = "\r\r";
  // One export that hands its text back through a char** and the bytes due. The member pointer
  // picks the function out of the loaded export table, so one loop can serve every case.
  struct TextCase {
    const char* name;
    void (__stdcall* PluginExports::*fn)(char**);
    std::string expected;
    // Appended to the name in the report; stays empty for a text that no packager's field enters.
    const char* configured = "";  // what in it a packager sets
  };
  // The expected texts are single-byte strings compared byte for byte. In the About text the space
  // after \xAE also ends the hex escape, which would otherwise take in any hex digit that
  // followed.
  const TextCase cases[] = {
      {"JEK_PL_DllInfo", &PluginExports::DllInfo, "Velmora PlayList {Winamp M3U ver. 1.0}"},
      {"JEK_PL_About", &PluginExports::About,
       std::string("\xAE ") + kMaker + cr2 + kCopyright + cr2 + "Library Velmora PlayList Plugin" +
           cr2 + "Version 1.0",
       " (the maker, years and author are a packager's fields)"},
      {"JEK_PL_Info", &PluginExports::Info,
       bar + cr2 + kSupportLine + cr2 + kSiteLabel + JEK_WEB_SITE + cr2 + kMailLabel + JEK_EMAIL +
           cr2 + bar,
       " (the web site and e-mail address are a packager's fields)"},
  };
  const host::Plugin plugin = c.Load();
  for (const TextCase& t : cases) {
    // The variable already holds a text when the export is called, so an export that leaves it
    // untouched fails the comparison instead of passing by chance.
    HostText out = CheckContext::Text("replaced");
    plugin.Call(t.fn, out.Var());
    c.ExpectText(Rule::X12, out.View(), t.expected, std::string(t.name) + "'s text" + t.configured);
    // One holder means that only this variable refers to the new text. A higher count would be a
    // reference that nobody here gives back.
    c.ExpectNumber(Rule::X14, out.RefCount(), 1, std::string(t.name) + ": holders of its text");
  }
  // The same variable serves both calls below, so JEK_PL_ExtInfo has to replace the pattern that
  // JEK_PL_Ext left in it.
  HostText out = CheckContext::Var();
  plugin.Call(&PluginExports::Ext, out.Var(), 1);
  c.ExpectText(Rule::X12, out.View(), "*.M3U", "JEK_PL_Ext's pattern");
  plugin.Call(&PluginExports::ExtInfo, out.Var(), 1);
  c.ExpectText(Rule::X12, out.View(), "Winamp PlayList", "JEK_PL_ExtInfo's description");
  // Only the low byte of the result counts: 0x12345601 would pass as 1, since the upper bits are
  // masked off.
  c.ExpectNumber(Rule::X11, plugin.Call(&PluginExports::Count) & 0xFF, 1, "JEK_PL_Count's formats");
}

void CheckVersionResource(CheckContext& c) {
  const std::wstring file = c.PluginFile().wstring();
  const host::VersionResource version = host::ReadVersionResource(file);
  const VS_FIXEDFILEINFO& f = version.fixed;
  // 0xFEEF04BD is the signature Windows defines for VS_FIXEDFILEINFO; without it the numbers that
  // follow could not be taken for a version block.
  c.ExpectNumber(Rule::F7, f.dwSignature, 0xFEEF04BD, "the fixed part's signature");
  const uint32_t high = kVersion[0] << 16 | kVersion[1], low = kVersion[2] << 16 | kVersion[3];
  c.ExpectNumber(Rule::F9, f.dwFileVersionMS, high, "the file version, high word pair");
  c.ExpectNumber(Rule::F9, f.dwFileVersionLS, low, "the file version, low word pair");
  // The binary product version carries all four build numbers, unlike the ProductVersion string
  // below, whose last number is 0.
  c.ExpectNumber(Rule::F9, f.dwProductVersionMS, high, "the product version, high word pair");
  c.ExpectNumber(Rule::F9, f.dwProductVersionLS, low, "the product version, low word pair");
  c.ExpectNumber(Rule::F7, f.dwFileFlagsMask, 0x3F, "the flags mask");
  c.ExpectNumber(Rule::F7, f.dwFileFlags, 0, "the flags");
  c.ExpectNumber(Rule::F7, f.dwFileOS, VOS__WINDOWS32, "the operating system");
  c.ExpectNumber(Rule::F7, f.dwFileType, VFT_DLL, "the file type");
  // The result guards the indexing inside: with no translation there is no element 0 to read.
  if (c.ExpectNumber(Rule::F7, static_cast<int64_t>(version.translations.size()), 1,
                     "translations")) {
    // Language 0x0409 and code page 1252, which is 0x04E4, together spell the string table's name
    // 040904E4 checked below.
    c.ExpectNumber(Rule::F7, version.translations[0].first, 0x0409, "the translation's language");
    c.ExpectNumber(Rule::F7, version.translations[0].second, 1252, "the translation's code page");
  }
  // The name is hexadecimal text, so its letters may be in either case: 040904e4 passes too.
  c.Expect(Rule::F7, _wcsicmp(version.table_key.c_str(), L"040904E4") == 0,
           "the string table is " + Narrow(version.table_key) + ", not 040904E4");
  // One string entry as it is due. Members are initialised in order, so release_value can take its
  // default from packager_field: a lone true sets both, while false, true marks a version string.
  struct Entry {
    std::wstring key, value;
    bool packager_field = false;
    // The release's own value ([F9]): a packager's field or the version.
    bool release_value = packager_field;
  };
  // The order matters, because the loop below compares by position. Keys are due exactly as
  // spelled here, the colons included.
  const std::vector<Entry> expected = {
      {L"CompanyName", util::Widen(JEK_AUTHOR_NAME, 1252), true},
      {L"FileDescription", L"PlayList Plugin M3U"},
      {L"FileVersion", VersionText(kVersion[3]), false, true},
      {L"InternalName", L"JEK_PL_M3U"},
      {L"LegalCopyright", util::Widen(kCopyright, 1252), true},
      {L"LegalTrademarks", L"\u00AE " + util::Widen(kMaker, 1252), true},
      {L"OriginalFilename", L"JEK_PL_M3U.dll"},
      {L"ProductName", util::Widen(JEK_PRODUCT_ABBREVIATION, 1252), true},
      {L"ProductVersion", VersionText(0), false, true},
      {L"Comments", L"Velmora PlayList Plugin"},
      {L"E-mail:", util::Widen(JEK_EMAIL, 1252), true},
      {L"Web-sait:", util::Widen(JEK_WEB_SITE, 1252), true},
  };
  std::size_t i = 0;
  // Stops at the shorter list, so neither index runs out; a difference in length is reported by
  // the count after the loop. One entry missing early shifts the later ones, and each of those is
  // then reported too.
  for (; i < expected.size() && i < version.strings.size(); ++i) {
    const auto& [key, value] = version.strings[i];
    const Entry& due = expected[i];
    // The rule follows the origin of the value: F9 for a packager's field or a version string, F7
    // for a fixed text.
    c.Expect(due.release_value ? Rule::F9 : Rule::F7, key == due.key && value == due.value,
             "string entry " + std::to_string(i + 1) + " is " + Narrow(key) + " = " +
                 Narrow(value) + " where " + Narrow(due.key) + " = " + Narrow(due.value) +
                 " was due" + (due.packager_field ? kPackagerField : ""));
  }
  c.ExpectNumber(Rule::F7, static_cast<int64_t>(version.strings.size()),
                 static_cast<int64_t>(expected.size()), "string entries");
  // A second way to the same values, by key instead of by position, so an entry that is merely out
  // of place fails above but is found here. The table name is the one read from the file, so a
  // wrong name does not by itself fail every lookup.
  for (const Entry& due : expected) {
    std::wstring found;
    c.Expect(
        Rule::F7,
        host::QueryVersionString(file, version.table_key, due.key, &found) && found == due.value,
        "VerQueryValueW does not find " + Narrow(due.key) + " = " + Narrow(due.value));
  }
}

}  // namespace jek::check
