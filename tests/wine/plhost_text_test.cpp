// SPDX-License-Identifier: MIT
// What plhost makes of a playlist file's bytes before the plug-in sees them,
// how it words a bad entry line for write, and how it tells the kinds of
// lines that are no entries apart.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/wine/plhost_oracles.h"
#include "tools/plhost/entry_line.h"
#include "tools/plhost/line_tally.h"
#include "tools/plhost/playlist_lines.h"
#include "tools/plhost/playlist_text.h"
#include "util/byte_scan.h"

namespace jek::plhost {
namespace {

using namespace std::string_literals;

// U+2603 SNOWMAN, which code page 1252 (the tests' ANSI code page) cannot
// hold, as UTF-8 and as UTF-16 LE and BE.
const std::string kSnowUtf8 = "\xE2\x98\x83";
const std::string kSnowLe = "\x03\x26";
const std::string kSnowBe = "\x26\x03";

TEST(DecodePlaylistTest, TextWithAByteOrderMarkReachesThePluginAsAnsiLines) {
  struct Case {
    const char* label;
    std::string bytes;
    TextEncoding encoding;
    std::vector<std::string> lines;
    std::vector<int> problem_lines;
    bool odd_length = false;
  };
  const Case cases[] = {
      {"UTF-8, first line a drive path",
       "\xEF\xBB\xBF"
       "C:\\a.mp3\r\nD:\\b.mp3",
       TextEncoding::kUtf8,
       {"C:\\a.mp3", "D:\\b.mp3"},
       {}},
      {"UTF-8, a character the code page cannot hold",
       "\xEF\xBB\xBFok\n" + kSnowUtf8 + "\n",
       TextEncoding::kUtf8,
       {"ok", "?"},
       {2}},
      {"UTF-8 mark, bytes that are not UTF-8",
       "\xEF\xBB\xBFok\r\x80x\r",
       TextEncoding::kUtf8,
       {"ok", "?x"},
       {2}},
      {"UTF-16 LE, every kind of break",
       "\xFF\xFE"
       "a\0\r\0\n\0b\0\r\0c\0\n\0"s,
       TextEncoding::kUtf16Le,
       {"a", "b", "c"},
       {}},
      {"UTF-16 BE", "\xFE\xFF\0x"s + kSnowBe + "\0\n"s, TextEncoding::kUtf16Be, {"x?"}, {1}},
      {"UTF-16 LE and half a unit",
       "\xFF\xFE" + kSnowLe + "y\0z"s,
       TextEncoding::kUtf16Le,
       {"?y"},
       {1},
       true},
      {"UTF-16 LE, a lone surrogate", "\xFF\xFE\x3C\xD8q\0"s, TextEncoding::kUtf16Le, {"?q"}, {1}},
      {"no mark: the bytes as they are",
       "\xEF\xBB"
       "C:\\\x80.mp3\n",
       TextEncoding::kAnsi,
       {"\xEF\xBB"
        "C:\\\x80.mp3"},
       {}},
      {"only a mark", "\xEF\xBB\xBF", TextEncoding::kUtf8, {}, {}},
  };
  for (const Case& c : cases) {
    const PlaylistText text = DecodePlaylist(c.bytes);
    EXPECT_EQ(text.encoding, c.encoding) << c.label;
    EXPECT_EQ(text.lines, c.lines) << c.label;
    std::vector<int> problem_lines;
    for (const LineProblem& problem : text.problems) problem_lines.push_back(problem.line);
    EXPECT_EQ(problem_lines, c.problem_lines) << c.label;
    EXPECT_EQ(text.odd_utf16_length, c.odd_length) << c.label;
    EXPECT_FALSE(text.nul_without_bom) << c.label;
  }
}

// A character outside the Basic Multilingual Plane is a pair of UTF-16 units;
// how many default characters it becomes is the system's affair.
TEST(DecodePlaylistTest, ASurrogatePairIsReplacedAndReported) {
  const PlaylistText text = DecodePlaylist(
      "\xFF\xFE"
      "a\0\x3C\xD8\xB5\xDF"
      "b\0"s);
  ASSERT_EQ(text.lines.size(), 1u);
  EXPECT_TRUE(text.lines[0].starts_with("a?")) << text.lines[0];
  EXPECT_TRUE(text.lines[0].ends_with("?b")) << text.lines[0];
  ASSERT_EQ(text.problems.size(), 1u);
  EXPECT_EQ(text.problems[0].line, 1);
}

// Playlists joined into one file (cat a.m3u b.m3u c.m3u) carry a byte order
// mark at the start of each part: a mark, not a character of the line that
// follows, in the file's own encoding or as EF BB BF in any byte file. A
// mark inside a line is a character (U+FEFF, which code page 1252 lacks).
TEST(DecodePlaylistTest, AByteOrderMarkAtTheStartOfALaterLineIsDropped) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<int> problem_lines;
    bool noticed;
  };
  const std::string mark = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"three UTF-8 playlists joined",
       mark + "#EXTM3U\r\nC:\\a.mp3\r\n" + mark + "#EXTM3U\r\nC:\\b.mp3\r\n" + mark +
           "C:\\c.mp3\r\n",
       {"#EXTM3U", "C:\\a.mp3", "#EXTM3U", "C:\\b.mp3", "C:\\c.mp3"},
       {},
       true},
      {"a file without a mark, then one with",
       "C:\\a.mp3\n" + mark + "C:\\b.mp3\n",
       {"C:\\a.mp3", "C:\\b.mp3"},
       {},
       true},
      {"a doubled mark at the start", mark + mark + "C:\\a.mp3", {"C:\\a.mp3"}, {}, true},
      {"UTF-16 LE joined", "\xFF\xFE"s + "a\0\n\0\xFF\xFE"s + "b\0"s, {"a", "b"}, {}, true},
      {"UTF-16 BE joined", "\xFE\xFF\0a\0\n\xFE\xFF\0b"s, {"a", "b"}, {}, true},
      {"a mark inside a line is a character",
       mark + "C:\\a" + mark + ".mp3",
       {"C:\\a?.mp3"},
       {1},
       false},
  };
  for (const Case& c : cases) {
    const PlaylistText text = DecodePlaylist(c.bytes);
    EXPECT_EQ(text.lines, c.lines) << c.label;
    std::vector<int> problem_lines;
    for (const LineProblem& problem : text.problems) problem_lines.push_back(problem.line);
    EXPECT_EQ(problem_lines, c.problem_lines) << c.label;
    EXPECT_EQ(text.inner_byte_order_mark, c.noticed) << c.label;
  }
}

TEST(DecodePlaylistTest, NulBytesWithoutAMarkAreFlaggedAndKept) {
  const PlaylistText text = DecodePlaylist("C:\\a.mp3\r\nx\0y\r\n"s);
  EXPECT_TRUE(text.nul_without_bom);
  EXPECT_EQ(text.lines, (std::vector<std::string>{"C:\\a.mp3", "x\0y"s}));
}

// adapt's form: every line as UTF-8, whatever the file's encoding, and
// nothing reported (nothing was put into a code page yet).
TEST(DecodePlaylistTest, TheUtf8FormGivesEveryLineAsUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"no mark: a UTF-8 line as it is, a code page line converted, line by line",
       "Caf\xC3\xA9\r\nCaf\xE9\r\n" + kSnowUtf8,
       {"Caf\xC3\xA9", "Caf\xC3\xA9", kSnowUtf8}},
      {"a UTF-8 mark: the lines as they are, bytes that are no UTF-8 too",
       "\xEF\xBB\xBF" + kSnowUtf8 + "\nx\xFFy",
       {kSnowUtf8, "x\xFFy"}},
      {"UTF-16 LE", "\xFF\xFE" + kSnowLe + "\r\0\n\0a\0"s, {kSnowUtf8, "a"}},
      {"UTF-16 BE", "\xFE\xFF" + kSnowBe + "\0\n"s, {kSnowUtf8}},
      {"no mark first, a UTF-8 mark before a later line",
       "a\n\xEF\xBB\xBF#EXTM3U",
       {"a", "#EXTM3U"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    PlaylistDecoder decoder(
        [&](int64_t, std::string_view text, std::string_view problem) {
          lines.emplace_back(text);
          EXPECT_EQ(problem, "") << c.what;
        },
        [&](TextNotice notice) { EXPECT_EQ(notice, TextNotice::kInnerByteOrderMark) << c.what; },
        LineForm::kUtf8);
    // Fed a byte at a time: nothing may depend on where a block ends.
    for (const char byte : c.bytes) decoder.Feed(std::string_view(&byte, 1));
    decoder.Finish();
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

TEST(FindByteTest, FindsTheFirstFromWhereItIsAsked) {
  struct Case {
    std::string bytes;
    char byte;
    std::size_t from;
    std::size_t at;
  };
  const std::size_t none = std::string_view::npos;
  const std::vector<Case> cases = {
      {"", '#', 0, none},
      {"C:\\Music\\a.mp3", '#', 0, none},
      {"#EXTINF:", '#', 0, 0},
      {"0123456789ab#d#", '#', 0, 12},  // past the first eight
      {"0123456789ab#d#", '#', 13, 14},
      {"0123456#", '#', 0, 7},                               // the last of a word
      {"\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3#", '#', 0, 9},  // bytes of 0x80 and above
      {"ab\0cd"s, '\0', 0, 2},
      {"abcdefgh", '#', 8, none},
  };
  for (const Case& c : cases) EXPECT_EQ(util::FindByte(c.bytes, c.byte, c.from), c.at) << c.bytes;
}

TEST(ParseEntryLineTest, EachFaultHasItsOwnMessage) {
  struct Case {
    const char* line;
    const char* error;  // null: an entry
  };
  const Case cases[] = {
      {"215\tArtist - Song\tC:\\a.mp3", nullptr},
      {"-1\t\tC:\\a.mp3", nullptr},
      {"abc\tTitle\tC:\\a.mp3", "'abc' is not a valid integer value"},
      {"\tTitle\tC:\\a.mp3", "'' is not a valid integer value"},
      {"2147483648\tBig\tC:\\a.mp3", "'2147483648' is not a valid integer value"},
      {"12 \tSpace\tC:\\a.mp3", "'12 ' is not a valid integer value"},
      {"no tabs", "expected duration TAB title TAB path, found 1 field"},
      {"5\tonly two", "expected duration TAB title TAB path, found 2 fields"},
      {"5\tNo path\t", "empty path"},
      // A tab in the title would put the rest of the title into the path.
      {"-7\tA\tB\tC", "expected duration TAB title TAB path, found 4 fields"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseEntryLine(c.line);
    if (c.error == nullptr) {
      EXPECT_TRUE(std::holds_alternative<Entry>(parsed)) << c.line;
    } else {
      ASSERT_TRUE(std::holds_alternative<EntryLineError>(parsed)) << c.line;
      EXPECT_EQ(std::get<EntryLineError>(parsed).message, c.error) << c.line;
    }
  }
  const Entry entry = std::get<Entry>(ParseEntryLine("-7\tA\tB C"));
  EXPECT_EQ(entry.duration, -7);
  EXPECT_EQ(entry.title, "A");
  EXPECT_EQ(entry.path, "B C");
}

TEST(LineTallyTest, LinesThatAreNoEntriesAreCountedByKind) {
  const std::vector<std::string> lines = {
      "#EXTM3U",             // 1 never an entry
      "#EXTINF:10,Title",    // 2 never an entry
      "C:\\Music\\a.mp3",    // 3 an entry
      "/home/user/b.mp3",    // 4 forward slashes
      "http://host/stream",  // 5 URL (not a forward-slash path)
      "song.mp3",            // 6 bare name
      "Music\\Folder",       // 7 other: a backslash, no full stop
      "",                    // 8 never an entry
      "x #EXTINF:1,y",       // 9 never an entry
      "just words",          // 10 other
      "C:song.mp3",          // 11 other: a colon is no bare name
  };
  const LineTally tally = TallyLines(lines, {Entry{3, "C:\\Music\\a.mp3", "a", 10}});
  EXPECT_EQ(tally.entries, 1);
  EXPECT_EQ(tally.forward_slash_paths, 1);
  EXPECT_EQ(tally.urls, 1);
  EXPECT_EQ(tally.bare_names, 1);
  EXPECT_EQ(tally.other, 3);
  EXPECT_EQ(TallyReport("l.m3u", tally),
            "plhost: l.m3u: 1 line taken as an entry, 6 lines not: 1 forward-slash path, 1 bare "
            "name, 1 URL, 3 other\n"
            "plhost: the plug-in takes a line as a path only when it starts with a drive (C:\\) or "
            "holds a backslash and a full stop\n");
  EXPECT_EQ(TallyReport("l.m3u", LineTally{5, 0, 0, 0, 0}),
            "plhost: l.m3u: 5 lines taken as entries\n");
}

}  // namespace
}  // namespace jek::plhost
