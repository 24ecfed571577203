// SPDX-License-Identifier: MIT
#include "reader/line_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text_model.h"

namespace jek {
namespace {

using namespace std::string_literals;
using testing::TextPos;

// The kind of line as the searches over the whole line define it.
LineKind KindBySearches(std::string_view line) {
  // The marker is looked for first and anywhere in the line, so it wins over both a drive path and
  // a leading '#': "C:\#EXTINF:1,x" is an info line, not a path.
  if (TextPos("#EXTINF:", line) > 0) return LineKind::kExtInf;
  // The test for an empty line has to come before front(), which is undefined on an empty view.
  if (line.empty() || line.front() == '#') return LineKind::kDirective;
  // TextPos counts from 1 and gives 0 when nothing is found, so 2 means exactly one byte stands
  // before ":\", as in "C:\x".
  const int32_t drive = TextPos(":\\", line);
  const bool path =
      (drive == 2 || (TextPos("\\", line) > 0 && TextPos(".", line) > 0)) && drive <= 2;
  // A drive at 2 is enough by itself; otherwise a backslash and a dot are both needed, and ":\"
  // may not start later than 2. So ":\a.b" (1) is a path, while "ab:\c.d" (3) is not, despite its
  // backslash and dot.
  return path ? LineKind::kPath : LineKind::kOther;
}

TEST(LineScanTest, AnswersAsTheSearchesOverTheWholeLine) {
  const struct {
    // A std::string keeps its length, so the cases with a zero byte inside reach the scan whole.
    std::string line;
    LineKind kind;
  } cases[] = {
      {"#EXTINF:215,Artist - Song", LineKind::kExtInf},
      {"#EXTINF:215", LineKind::kExtInf},
      {"#EXTINF:", LineKind::kExtInf},
      {"#EXTINF", LineKind::kDirective},
      {"#EXTINF:1,Rock\\Pop - No.1", LineKind::kExtInf},
      {" #EXTINF:215,Song", LineKind::kExtInf},
      {"Note, #EXTINF:215,Song", LineKind::kExtInf},
      {"C:\\#EXTINF:1,x", LineKind::kExtInf},
      {"C:\\Music\\##EXTINF:5", LineKind::kExtInf},
      {"##EXTINF:5", LineKind::kExtInf},
      {"#extinf:215,Song", LineKind::kDirective},
      {"#EXTM3U", LineKind::kDirective},
      {"", LineKind::kDirective},
      {"#:\\a.mp3", LineKind::kDirective},
      {"#C:\\a.mp3", LineKind::kDirective},
      {"C:\\Music\\song.mp3", LineKind::kPath},
      {"C:\\x", LineKind::kPath},
      {"C:\\", LineKind::kPath},
      {"C:", LineKind::kOther},
      {"\\\\server\\share\\a.mp3", LineKind::kPath},
      {"Music\\a.mp3", LineKind::kPath},
      {"Music\\a", LineKind::kOther},
      {":\\a", LineKind::kOther},
      {":\\a.b", LineKind::kPath},
      {"a.mp3", LineKind::kOther},
      {"C:/Music/a.mp3", LineKind::kOther},
      {"rtsp://server/live.mp3", LineKind::kOther},
      {"Live: D:\\a.mp3", LineKind::kOther},
      {"ab:\\c.d", LineKind::kOther},
      {"a:b:\\c.d", LineKind::kOther},
      {"C:\\a\0#EXTINF:1,x"s, LineKind::kExtInf},
      {"C:\\a\0.mp3"s, LineKind::kPath},
      {"\\a\r\n.", LineKind::kPath},
      {std::string(300, 'x') + "#EXTINF:9,t", LineKind::kExtInf},
      {std::string(300, 'x') + "\\." + std::string(300, ':'), LineKind::kPath},
      {std::string(300, 'x') + ":\\.", LineKind::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const LineScan scan = ScanLine(c.line);
    // Checking the reference against the table as well tells a wrong expectation apart from a
    // wrong scan.
    EXPECT_EQ(KindBySearches(c.line), c.kind) << "the table itself";
    EXPECT_EQ(scan.kind, c.kind);
    // The two positions are compared for info lines only; for the other kinds this test asks
    // nothing of them.
    if (scan.kind == LineKind::kExtInf) {
      EXPECT_EQ(scan.comma, TextPos(",", c.line));
      EXPECT_EQ(scan.colon, TextPos(":", c.line));
    }
  }
}

// Positions count from 1 over the whole line, not from the marker: "Note, #EXTINF:215,Song" has
// its comma at 5, before the marker, and its colon at 14. A missing comma gives 0.
TEST(LineScanTest, CommaAndColonAreTheLinesFirst) {
  const struct {
    std::string line;
    int32_t comma, colon;
  } cases[] = {
      {"#EXTINF:215,Last, First", 12, 8}, {"#EXTINF:215", 0, 8},   {"#EXTINF:,", 9, 8},
      {"Note, #EXTINF:215,Song", 5, 14},  {"a:b,#EXTINF:1", 4, 2}, {"#EXTINF:1:2,3", 12, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const LineScan scan = ScanLine(c.line);
    ASSERT_EQ(scan.kind, LineKind::kExtInf);
    EXPECT_EQ(scan.comma, c.comma);
    EXPECT_EQ(scan.colon, c.colon);
  }
}

// Every line of up to four bytes over an alphabet of the bytes that matter:
// the shortcuts for drive paths and a leading marker meet the full scan there.
TEST(LineScanTest, EveryShortLineOfTheBytesThatMatter) {
  const std::string alphabet = "#:\\.,Cx";
  std::string line;
  for (std::size_t length = 0; length <= 4; ++length) {
    std::size_t combinations = 1;
    // Seven bytes to the power of the length: 1, 7, 49, 343 and 2401 lines, 2801 in all. Length 0
    // still gives one round, the empty line.
    for (std::size_t i = 0; i < length; ++i) combinations *= alphabet.size();
    for (std::size_t n = 0; n < combinations; ++n) {
      line.clear();
      // Reads n as a number in base 7, lowest digit first. For length 2, n = 10 gives digits 3 and
      // 1, the line ".:".
      for (std::size_t i = 0, rest = n; i < length; ++i, rest /= alphabet.size()) {
        line += alphabet[rest % alphabet.size()];
      }
      ASSERT_EQ(ScanLine(line).kind, KindBySearches(line)) << line;
      // Four bytes cannot hold the marker, so it is put in front to reach the comma search: "x,"
      // must give 10.
      ASSERT_EQ(ScanLine("#EXTINF:" + line).comma, TextPos(",", "#EXTINF:" + line)) << line;
    }
  }
}

}  // namespace
}  // namespace jek
