// SPDX-License-Identifier: MIT
// The line splitting of the tests' oracle and plhost's extension, the parts
// of a host's reading that decide what the plug-in is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/plhost/playlist_lines.h"
#include "util/lines.h"

namespace jek::plhost {
namespace {

using namespace std::string_literals;

TEST(SplitLinesTest, EachKindOfBreakEndsALineAndOnlyTheBreakIsRemoved) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"no final break", "a\r\nb", {"a", "b"}},
      {"empty lines kept", "\r\n\r\nx\n\n", {"", "", "x", ""}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"NUL and tabs stay", "a\0b\tc\n"s, {"a\0b\tc"s}},
      {"trailing blanks stay", "song.mp3  \r\n", {"song.mp3  "}},
  };
  for (const Case& c : cases) {
    const auto views = util::SplitLines(c.bytes);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.lines) << c.label;
  }
}

TEST(ExtensionOfTest, TakesTheLastDotOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"mix.m3u", ".m3u"},
      {"C:\\lists\\mix.M3U", ".M3U"},
      {"a.b\\mix", ""},
      {"/home/x.y/list.m3u", ".m3u"},
      {"list", ""},
      {"list.tar.m3u", ".m3u"},
      {"C:.m3u", ".m3u"},
      {"dir/.m3u", ".m3u"},
      // Names of full stops alone, and names that end in one, have none.
      {".", ""},
      {"..", ""},
      {"out.", ""},
      {"dir\\..", ""},
      {"a.m3u.", ""},
  };
  for (const auto& [name, ext] : cases) {
    EXPECT_EQ(ExtensionOf(name), ext) << name;
    // The UTF-16 paths of the file API have the same rules.
    const std::string narrow_name = name, narrow_ext = ext;
    EXPECT_EQ(ExtensionOf(std::wstring(narrow_name.begin(), narrow_name.end())),
              std::wstring(narrow_ext.begin(), narrow_ext.end()))
        << name;
  }
}

}  // namespace
}  // namespace jek::plhost
