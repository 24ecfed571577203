// SPDX-License-Identifier: MIT
// plhost's streaming parts: a file decoded block by block gives what the
// whole file gives, whatever the block size and wherever a break, a byte
// order mark or a UTF-16 unit is cut; the JSON and table texts; the names
// of temporary files and of long paths.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/plhost/entry_format.h"
#include "tools/plhost/file_replacement.h"
#include "tools/plhost/playlist_lines.h"
#include "tools/plhost/playlist_text.h"
#include "util/long_path.h"

namespace jek::plhost {
namespace {

using namespace std::string_literals;

// Decoded records what one decoding run emitted, and its defaulted comparison lets a run in small
// blocks be checked against a run in one block with a single EXPECT_EQ. DecodeInBlocks fills it
// through the decoder's two callbacks, with Finish called after the last Feed. The remaining tests
// check the line splitter, the text formatters and the name and path helpers directly against
// literal results or, for JSON, against nlohmann::json.
struct Decoded {
  std::vector<std::string> lines;
  std::vector<std::string> problems;  // "LINE: message"
  std::vector<TextNotice> notices;
  TextEncoding encoding = TextEncoding::kAnsi;
  bool operator==(const Decoded&) const = default;
};

// `block` must not be 0, or the loop would never advance. Empty input makes no Feed call at all,
// only Finish.
Decoded DecodeInBlocks(std::string_view bytes, std::size_t block) {
  Decoded out;
  PlaylistDecoder decoder(
      [&](int64_t number, std::string_view ansi, std::string_view problem) {
        // Checked before the line is appended, so numbers must run 1, 2, 3 without a gap, even
        // across blocks.
        EXPECT_EQ(number, static_cast<int64_t>(out.lines.size() + 1));
        out.lines.emplace_back(ansi);
        if (!problem.empty())
          out.problems.push_back(std::to_string(number) + ": " + std::string(problem));
      },
      [&](TextNotice notice) { out.notices.push_back(notice); });
  // substr clips the last block: 5 bytes in blocks of 2 are fed as 2, 2 and 1.
  for (std::size_t at = 0; at < bytes.size(); at += block) decoder.Feed(bytes.substr(at, block));
  decoder.Finish();
  out.encoding = decoder.encoding();
  return out;
}

TEST(PlaylistDecoderTest, BlocksOfAnySizeGiveWhatTheWholeFileGives) {
  // U+2603 SNOWMAN is outside code page 1252; "é" is inside.
  const std::string cases[] = {
      "",
      "a",
      "#EXTM3U\r\nC:\\a.mp3\r\n\r\nb\rc\nd",
      "a\r\n\r\n\r\r\n\n",
      "x\0y\r\nC:\\a.mp3\r\n"s,
      "\xEF\xBB\xBF"s + "caf\xC3\xA9\r\n\xE2\x98\x83\r\nC:\\\xFF.mp3",
      "\xEF\xBB",
      "\xFF\xFE"s + "a\0\r\0\n\0\x03\x26\r\0b\0"s,
      "\xFE\xFF"s + "\0a\0\r\0\n\x26\x03\0\rx"s,
      "\xFF\xFE"s + "a\0b"s,
      // Playlists joined with cat: a mark at the start of later lines.
      "\xEF\xBB\xBF#EXTM3U\r\n\xEF\xBB\xBF#EXTM3U\r\n\xEF\xBB\xBF\xEF\xBB\xBF"s + "C:\\a.mp3",
      "\xFF\xFE"s + "a\0\n\0\xFF\xFE"s + "b\0"s,
  };
  for (const std::string& bytes : cases) {
    // The 1 added keeps the block size above 0 for the empty case.
    const Decoded whole = DecodeInBlocks(bytes, bytes.size() + 1);
    // Different sizes cut at different places: 2 splits EF BB BF after BB, while 3 splits FF FE 61
    // 00 in the middle of its second UTF-16 unit.
    for (const std::size_t block : {1u, 2u, 3u, 5u, 7u}) {
      EXPECT_EQ(DecodeInBlocks(bytes, block), whole)
          << "block " << block << " of " << testing::PrintToString(bytes);
    }
  }
}

TEST(PlaylistDecoderTest, NoticesComeOnceAndTheOddUtf16ByteAtTheEnd) {
  // The two NUL bytes fall into the first and third blocks, yet one notice is expected.
  const Decoded nul = DecodeInBlocks("\0a\r\n\0b\r\n"s, 2);
  EXPECT_EQ(nul.notices, std::vector<TextNotice>{TextNotice::kNulWithoutBom});
  // Five bytes: the mark, one whole unit and half of another. The half must not become a line or
  // part of one.
  const Decoded odd = DecodeInBlocks("\xFF\xFE"s + "a\0b"s, 1);
  EXPECT_EQ(odd.notices, std::vector<TextNotice>{TextNotice::kOddUtf16Length});
  EXPECT_EQ(odd.lines, std::vector<std::string>{"a"});
  EXPECT_EQ(odd.encoding, TextEncoding::kUtf16Le);
}

TEST(PlaylistDecoderTest, ANulAnywhereInABlockIsNoticed) {
  // 24 positions cover each byte offset of three eight-byte words, so a search that works a word
  // at a time is tried at both ends of a word.
  for (std::size_t at = 0; at < 24; ++at) {
    std::string bytes(24, 'x');
    bytes[at] = '\0';
    EXPECT_EQ(DecodeInBlocks(bytes, bytes.size()).notices,
              std::vector<TextNotice>{TextNotice::kNulWithoutBom})
        << "NUL at " << at;
  }
  // Bytes of 0x80 and 0x01 look like a NUL to a careless word test.
  EXPECT_TRUE(DecodeInBlocks("\x80\x01\x80\x01\x80\x01\x80\x01\xFF\x01", 16).notices.empty());
}

TEST(BlockLineSplitterTest, ACrAtTheEndOfABlockWaitsForTheNextBlock) {
  struct Case {
    std::vector<std::string> blocks;
    std::vector<std::string> lines;
  };
  // An empty block must not settle a waiting CR: "a\r", "", "\n" is still one break. With "a\r",
  // "\r", "\n" the first CR ends "a" and the second joins the LF to end an empty line.
  const Case cases[] = {
      {{"a\r", "\nb"}, {"a", "b"}},     {{"a\r", "b"}, {"a", "b"}},     {{"a\r", "", "\n"}, {"a"}},
      {{"a\r", "\r", "\n"}, {"a", ""}}, {{"ab", "c", "d\n"}, {"abcd"}},
  };
  for (const Case& c : cases) {
    BlockLineSplitter<char> splitter;
    std::vector<std::string> lines;
    auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    for (const std::string& block : c.blocks) splitter.Feed(block, sink);
    // Finish hands over a last line that has no break, such as "b"; after a final break it must
    // add no empty line.
    splitter.Finish(sink);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.blocks);
  }
}

TEST(JsonStringTest, EscapesAsTheJsonLibraryDoes) {
  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) every_ascii += static_cast<char>(c);
  // The ASCII string includes NUL, the quote, the backslash and DEL. dump() by default leaves
  // characters beyond ASCII as UTF-8, so JsonString must too.
  for (const std::string& text : {every_ascii, "Caf\xC3\xA9 \xE2\x98\x83"s, ""s}) {
    EXPECT_EQ(JsonString(text), nlohmann::json(text).dump()) << testing::PrintToString(text);
  }
}

TEST(ShownTextTest, ControlCharactersAreShownEscaped) {
  // Backslashes pass unchanged so that paths stay readable; the shown text therefore cannot be
  // turned back into the original bytes without doubt.
  const std::pair<std::string, std::string> cases[] = {
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"tab\there\x7F", "tab\\x09here\\x7F"},
      {"C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
      {"caf\xE9", "caf\xC3\xA9"},  // code page 1252, shown as UTF-8
      {"\x81", "\\u0081"},         // undefined in 1252: U+0081, a C1 control
      {"a\0b"s, "a\\x00b"},
  };
  for (const auto& [ansi, shown] : cases) EXPECT_EQ(ShownText(ansi), shown) << ansi;
}

TEST(TemporaryNameTest, NamesTheFileAndTheRunAndStaysShort) {
  EXPECT_EQ(TemporaryName(L"out.m3u", 1234), L".out.m3u.plhost-1234.tmp");
  const std::wstring long_name(300, L'n');
  EXPECT_EQ(TemporaryName(long_name, 7), L"." + std::wstring(64, L'n') + L".plhost-7.tmp");
  // A surrogate pair is never cut in two.
  const std::wstring pairs = std::wstring(63, L'n') + L"\xD83C\xDFB5" + L"x";
  // Cutting at 64 units would keep 63 letters and the high surrogate D83C alone, so the cut moves
  // back to 63.
  EXPECT_EQ(TemporaryName(pairs, 7), L"." + std::wstring(63, L'n') + L".plhost-7.tmp");
}

TEST(LongPathFormTest, OnlyLongPathsTakeTheLongForm) {
  EXPECT_EQ(util::LongPathForm(L"list.m3u"), L"list.m3u");
  EXPECT_EQ(util::LongPathForm(L"C:\\lists\\list.m3u"), L"C:\\lists\\list.m3u");
  const std::wstring folder = L"C:\\" + std::wstring(150, L'a') + L"/" + std::wstring(150, L'b');
  EXPECT_EQ(
      util::LongPathForm(folder + L"\\x.m3u"),
      L"\\\\?\\C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b') + L"\\x.m3u");
  const std::wstring share = L"\\\\server\\share\\" + std::wstring(300, L'c');
  EXPECT_EQ(util::LongPathForm(share), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'c'));
  // A path that already has the prefix must come back unchanged, not prefixed twice.
  EXPECT_EQ(util::LongPathForm(L"\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
}

}  // namespace
}  // namespace jek::plhost
