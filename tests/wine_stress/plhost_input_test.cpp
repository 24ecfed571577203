// SPDX-License-Identifier: MIT
// plhost read given hostile files: mixed line endings, no final line break,
// an empty file, lines that raise, a binary file and a missing file. Nothing
// may crash, no entry may be lost, each error is reported as FILE:LINE:
// message with exit status 1, and a missing file gives exit status 2.
// plhost's own notes on standard error (the tally of lines, warnings) start
// with "plhost: " and are told apart from the line errors.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/wine_stress/child_process.h"
#include "tests/wine_stress/plugin_session.h"
#include "util/lines.h"

namespace jek::stress {
namespace {

using host::PluginExports;

std::string PlhostPath() { return WindowsPath(JEK_PLHOST_EXE); }

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) lines.push_back(util::TakeLine(text, "\n"));
  return lines;
}

// The entry lines of plhost's JSON, trailing comma removed.
std::vector<std::string> JsonEntries(std::string_view out) {
  std::vector<std::string> entries;
  for (std::string_view line : LinesOf(out)) {
    if (!line.starts_with("    {\"line\": ")) continue;
    if (line.ends_with(',')) line.remove_suffix(1);
    entries.emplace_back(line.substr(4));
  }
  return entries;
}

// The lines of plhost's standard error that report a line (FILE:LINE:
// message), without its own notes.
std::vector<std::string_view> LineErrors(std::string_view err) {
  std::vector<std::string_view> errors;
  for (std::string_view line : LinesOf(err)) {
    if (!line.starts_with("plhost: ")) errors.push_back(line);
  }
  return errors;
}

// The number after `prefix` at the start of `line`; -1 when there is none.
int NumberAfter(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix)) return -1;
  line.remove_prefix(prefix.size());
  int n = -1;
  std::from_chars(line.data(), line.data() + line.size(), n);
  return n;
}

struct ReadCase {
  const char* label;
  std::string content;
  uint32_t exit_code;
  std::vector<std::string> entries;  // JSON entry lines
  std::vector<std::string> errors;   // standard error lines after "FILE:"
};

const ReadCase kCases[] = {
    {"mixed_line_endings",
     "#EXTM3U\r\n#EXTINF:215,Artist - Song\r\nC:\\Music\\song.mp3\n\rD:\\x\\track.mp3\r"
     "#EXTINF:7,Seven\nE:\\last.mp3\r\n",
     0,
     {R"({"line": 3, "path": "C:\\Music\\song.mp3", "title": "Artist - Song ", "duration": 215})",
      R"({"line": 5, "path": "D:\\x\\track.mp3", "title": "track", "duration": -1})",
      R"({"line": 7, "path": "E:\\last.mp3", "title": "Seven ", "duration": 7})"},
     {}},
    {"no_final_line_break",
     "C:\\a.mp3\r\nC:\\b.mp3",
     0,
     {R"({"line": 1, "path": "C:\\a.mp3", "title": "a", "duration": 0})",
      R"({"line": 2, "path": "C:\\b.mp3", "title": "b", "duration": -1})"},
     {}},
    {"empty_file", "", 0, {}, {}},
    {"lines_that_raise",
     "#EXTINF:abc,Bad\r\nC:\\a.mp3\r\n#EXTINF:2147483648,Big\r\nC:\\b.mp3\r\n"
     "#EXTINF:9,Fine\r\nC:\\c.mp3",
     1,
     {R"({"line": 2, "path": "C:\\a.mp3", "title": "a", "duration": 0})",
      R"({"line": 4, "path": "C:\\b.mp3", "title": "b", "duration": -1})",
      R"({"line": 6, "path": "C:\\c.mp3", "title": "Fine ", "duration": 9})"},
     {"1: 'abc' is not a valid integer value", "3: '2147483648' is not a valid integer value"}},
};

class PlhostRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PlhostRead, EntriesAndErrorsAsExpected) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string file = folder.Write(std::string(c.label) + ".m3u", c.content);
  const ChildResult result = RunChild(PlhostPath(), {"read", "--json", file});
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(JsonEntries(result.out), c.entries) << result.out;
  std::vector<std::string> errors;
  for (std::string_view line : LineErrors(result.err)) {
    ASSERT_TRUE(line.starts_with(file + ":")) << "not FILE:LINE: message: " << line;
    errors.emplace_back(line.substr(file.size() + 1));
  }
  EXPECT_EQ(errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(Files, PlhostRead, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

TEST(PlhostReadFailure, MissingFileExitsWithTwo) {
  TempFolder folder;
  const std::string file = folder.PathOf("absent.m3u");
  const ChildResult result = RunChild(PlhostPath(), {"read", file});
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("cannot open '" + file + "'"), std::string::npos) << result.err;
}

// Pseudo-random bytes of every value, with lines a playlist would hold mixed
// in (some of whose durations raise), split at every kind of line break.
std::string BinaryPlaylist() {
  std::string bytes;
  uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<char>(state >> 16);
  };
  const char* const lines[] = {"#EXTINF:12,Song\r\n", "C:\\Music\\a.mp3\n", "#EXTINF:1x,Bad\r",
                               "D:\\b\\c.mp3\r\n", "\\\\server\\share\\d.mp3\n"};
  for (int block = 0; block < 400; ++block) {
    for (int i = 0; i < 40; ++i) bytes += next();
    bytes += lines[block % 5];
  }
  return bytes;
}

// The same file read through the DLL in this process, as a host does: lines
// split at CR LF, LF and a lone CR; an entry after each line that leaves a
// path, then Clear. Gives the entry and error line numbers.
void ReadDirectly(std::string_view bytes, std::vector<int>* entries, std::vector<int>* errors) {
  const Session s;
  int number = 0;
  for (std::string_view rest = bytes; !rest.empty();) {
    ++number;
    const host::HostText line = Text(util::TakeLine(rest));
    if (Attempt([&] { s.In(line.Get()); }).raised) errors->push_back(number);
    host::HostText path = Text("");
    s.Plugin().Call(&PluginExports::Out_1, path.Var());
    if (path.Get() != nullptr) {
      entries->push_back(number);
      s.Clear();
    }
  }
}

TEST(PlhostReadFailure, BinaryFileLosesNothing) {
  TempFolder folder;
  const std::string bytes = BinaryPlaylist();
  const std::string file = folder.Write("binary.m3u", bytes);
  const ChildResult result = RunChild(PlhostPath(), {"read", "--json", file});

  std::vector<int> expected_entries, expected_errors;
  ReadDirectly(bytes, &expected_entries, &expected_errors);
  ASSERT_FALSE(expected_entries.empty());
  ASSERT_FALSE(expected_errors.empty());

  EXPECT_EQ(result.exit_code, 1u);
  EXPECT_TRUE(result.out.ends_with("  ]\n}\n")) << "the JSON is cut short";
  std::vector<int> entries, errors;
  for (const std::string& entry : JsonEntries(result.out)) {
    entries.push_back(NumberAfter(entry, "{\"line\": "));
  }
  for (std::string_view line : LineErrors(result.err)) {
    const int n = NumberAfter(line, file + ":");
    EXPECT_GT(n, 0) << "not FILE:LINE: message: " << line;
    EXPECT_NE(line.find(": '", file.size()), std::string_view::npos) << line;
    errors.push_back(n);
  }
  EXPECT_EQ(entries, expected_entries);
  EXPECT_EQ(errors, expected_errors);
}

}  // namespace
}  // namespace jek::stress
