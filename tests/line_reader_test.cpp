// SPDX-License-Identifier: MIT
#include "reader/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text_services.h"
#include "tests/support/memory_test.h"
#include "tests/support/playlist_driver.h"

namespace jek {
namespace {

using namespace std::string_literals;
using testing::Entry;
using testing::HeldText;
using testing::MakeRecord;
using testing::ReadLines;
using testing::ReadOptions;
using testing::Str;

// Feeds playlist lines to ReadLine one at a time, as a host does, and looks at the plugin state
// they leave. A call stores its arguments and, for an .m3u extension in either case, sorts the
// line: an #EXTINF: line sets a title and duration that wait for a path, and a path line fills
// OutPath and takes the waiting title or derives one from the file name. ClearOutputs stands for
// the host taking an entry. The state lasts for a whole test, so earlier lines affect later ones.
class LineReaderTest : public testing::MemoryTest {
 protected:
  // One ReadLine call with host records for line and extension.
  void Feed(const std::string& line, uint8_t strip = 1, uint8_t use_ext_inf = 1,
            const std::string& ext = ".m3u") {
    HeldText text(line), extension(ext);
    ReadLine(state, text.get(), extension.get(), strip, use_ext_inf);
  }
  std::vector<Entry> Read(const std::vector<std::string>& lines, const ReadOptions& options = {}) {
    // Uses the fixture's state, so the duration and the counters carry over from one Read to the
    // next.
    return ReadLines(state, lines, options);
  }
};

TEST_F(LineReaderTest, TypicalPlaylistStepByStep) {
  struct Step {
    std::string line;
    std::string path, title;
    int32_t duration;
    bool host_clears;  // the host takes an entry after this line
  };
  const Step steps[] = {
      {"#EXTM3U", "", "", 0, false},
      {"#EXTINF:215,Artist - Song", "", "Artist - Song ", 215, false},
      {"C:\\Music\\song.mp3", "C:\\Music\\song.mp3", "Artist - Song ", 215, true},
      {"D:\\Other\\track.mp3", "D:\\Other\\track.mp3", "track", -1, true},
  };
  for (const Step& step : steps) {
    Feed(step.line);
    EXPECT_EQ(Str(state.OutPath), step.path) << step.line;
    EXPECT_EQ(Str(state.OutTitle), step.title) << step.line;
    EXPECT_EQ(state.Duration, step.duration) << step.line;
    // Once the entry is taken no title waits, so the last line derives "track" from track.mp3 and
    // has the duration -1, not the 215 before it.
    if (step.host_clears) ClearOutputs(state);
  }
}

TEST_F(LineReaderTest, ExtInfLinesGiveTitleWithOneTrailingSpaceAndDuration) {
  // The title is all that follows the first comma, with one space added unless it already ends in
  // one; a carriage return stays in front of that space. The number may follow a space and may be
  // hexadecimal, so $FF gives 255. The s suffix keeps the characters after the embedded NUL.
  const struct {
    std::string line;
    std::string title;
    int32_t duration;
  } cases[] = {
      {"#EXTINF:-1,Stream", "Stream ", -1},
      {"#EXTINF:215,Last, First", "Last, First ", 215},
      {"#EXTINF:215,Spaced ", "Spaced ", 215},
      {"#EXTINF:215,", " ", 215},
      {" #EXTINF:215,Song", "Song ", 215},
      {"#EXTINF: 215,x", "x ", 215},
      {"#EXTINF:$FF,x", "x ", 255},
      {"#EXTINF:0x10,x", "x ", 16},
      {"#EXTINF:2147483647,max", "max ", INT32_MAX},
      {"#EXTINF:-2147483648,min", "min ", INT32_MIN},
      {"#EXTINF:7,tab\tend\r", "tab\tend\r ", 7},
      {"#EXTINF:7,nul\0byte"s, "nul\0byte "s, 7},
  };
  for (const auto& c : cases) {
    Feed(c.line);
    EXPECT_EQ(Str(state.OutTitle), c.title) << c.line;
    EXPECT_EQ(state.Duration, c.duration) << c.line;
    EXPECT_FALSE(state.OutPath) << c.line;
  }
}

TEST_F(LineReaderTest, BadDurationRaisesAndKeepsTheEarlierResults) {
  // The duration text runs from the marker to the line's first comma. With no comma, or with one
  // before the marker as in the Note line, it is empty, and the title is the whole line or all
  // that follows that comma. A space after the number is refused, though one before it is
  // accepted, and 2147483648 is INT32_MAX + 1.
  const struct {
    std::string line;
    std::string duration_text;
    std::string work_title;
  } cases[] = {
      {"#EXTINF:215", "", "#EXTINF:215"},
      {"Note, #EXTINF:215,Song", "", " #EXTINF:215,Song"},
      {"#EXTINF:215 ,x", "215 ", "x"},
      {"#EXTINF:215.5,x", "215.5", "x"},
      {"#EXTINF:,x", "", "x"},
      {"#EXTINF:2147483648,x", "2147483648", "x"},
  };
  for (const auto& c : cases) {
    Feed("#EXTINF:9,Before");
    Feed("C:\\before.mp3");
    const int32_t paths = state.PathCount, titles = state.TitleCount;
    HeldText line(c.line), ext(".M3U");
    try {
      ReadLine(state, line.get(), ext.get(), 0, 1);
      ADD_FAILURE() << "accepted " << c.line;
    } catch (const PluginError& e) {
      EXPECT_EQ(e.Kind(), ErrorKind::ConvertError);
      EXPECT_EQ(Str(e.Message()), "'" + c.duration_text + "' is not a valid integer value");
    }
    EXPECT_EQ(state.LineText, line.get()) << "the line is stored by reference";
    EXPECT_EQ(state.ExtText, ext.get());
    EXPECT_EQ(RefCountOf(line.get()), 2) << "the host and LineText";
    // Feed passed 1 before, so the 0 shows that the flag was stored before the conversion failed.
    EXPECT_EQ(state.StripExt, 0);
    // WorkTitle is set before the number is converted; OutTitle, Duration and the counters change
    // only once the conversion has succeeded.
    EXPECT_EQ(Str(state.WorkTitle), c.work_title) << c.line;
    EXPECT_EQ(Str(state.OutTitle), "Before ");
    EXPECT_EQ(Str(state.OutPath), "C:\\before.mp3");
    EXPECT_EQ(state.Duration, 9);
    EXPECT_EQ(state.PathCount, paths);
    EXPECT_EQ(state.TitleCount, titles);
    // Still usable, and no title waits from the failed line.
    Feed("C:\\after.mp3");
    EXPECT_EQ(Str(state.OutTitle), "after");
  }
}

TEST_F(LineReaderTest, OtherExtensionsOnlyStoreTheArguments) {
  // Letter case aside, the whole extension must match, with its dot and nothing after it.
  for (const std::string ext : {".txt", "m3u", ".m3u8", "*.M3U", ".m3u ", ""}) {
    Feed("#EXTINF:5,Song", 1, 1, ext);
    Feed("C:\\Music\\song.mp3", 0, 1, ext);
    EXPECT_FALSE(state.OutPath) << ext;
    EXPECT_FALSE(state.OutTitle) << ext;
    EXPECT_EQ(state.Duration, 0) << ext;
    EXPECT_EQ(state.PathCount + state.TitleCount, 0) << ext;
    EXPECT_EQ(Str(state.LineText), "C:\\Music\\song.mp3");
    EXPECT_EQ(Str(state.ExtText), ext);
    // The second call's 0 replaced the first call's 1: the arguments are stored even when the line
    // is not read.
    EXPECT_EQ(state.StripExt, 0);
  }
}

TEST_F(LineReaderTest, PathLinesAreTold) {
  // A line with ":\" at position 2, counted from 1, is a path without further conditions. With
  // ":\" further on it is not, as in "Live: D:\a.mp3". Other lines need both a backslash and a
  // full stop.
  const struct {
    std::string line;
    bool is_path;
  } cases[] = {
      {"C:\\x", true},
      {"\\\\server\\share\\a.mp3", true},
      {"Music\\a.mp3", true},
      {"a.mp3", false},
      {"C:/Music/a.mp3", false},
      {"rtsp://server/live.mp3", false},
      {"Live: D:\\a.mp3", false},
      {"x:\\", true},    // a drive root needs no full stop
      {":\\a.b", true},  // ":\" at position 1, with a backslash and a full stop
      {"Music\\noext", false},
  };
  for (const auto& c : cases) {
    ClearOutputs(state);
    Feed(c.line);
    EXPECT_EQ(Str(state.OutPath), c.is_path ? c.line : "") << c.line;
  }
}

TEST_F(LineReaderTest, DerivedTitlesComeFromTheFileName) {
  // The name is what follows the last backslash, and strip 1 drops its last four bytes whatever
  // they are: song.mp3 loses ".mp3", while x.flac loses "flac" and keeps the full stop.
  const struct {
    std::string line;
    uint8_t strip;
    std::string title;
  } cases[] = {
      {"C:\\Music\\song.mp3", 1, "song"},
      {"C:\\Music\\song.mp3", 0, "song.mp3"},
      {"C:\\x", 1, ""},            // fewer than five characters
      {"C:\\Music\\song", 1, ""},  // the four dropped bytes were the name
      {"C:\\a.mp3\r", 1, "a."},    // the CR is one of the four dropped bytes
      {"C:\\a.mp3\r", 0, "a.mp3\r"},
      {"\\\\srv\\share\\x.flac", 1, "x."},
      {"C:\\Music\\song.mp3", 2, "song.mp3"},  // only the value 1 strips
  };
  for (const auto& c : cases) {
    ClearOutputs(state);
    Feed(c.line, c.strip);
    EXPECT_EQ(Str(state.OutPath), c.line);
    EXPECT_EQ(Str(state.OutTitle), c.title) << c.line << " strip " << int{c.strip};
  }
}

TEST_F(LineReaderTest, WithoutExtInfTheMarkerLineIsIgnored) {
  const std::vector<std::string> lines = {"#EXTINF:215,Song", "C:\\Music\\song.mp3"};
  // A new state has the duration 0 and neither line changes it. The later Reads start after an
  // entry was taken from the same state, hence their -1.
  EXPECT_EQ(Read(lines, {.strip = 1, .use_ext_inf = 0}),
            (std::vector<Entry>{{"C:\\Music\\song.mp3", "song", 0}}));
  EXPECT_EQ(Read(lines, {.strip = 0, .use_ext_inf = 0}),
            (std::vector<Entry>{{"C:\\Music\\song.mp3", "song.mp3", -1}}));
  EXPECT_EQ(Read({"#EXTINF:5,Song", "C:\\a.mp3"}, {.strip = 1, .use_ext_inf = 2}),
            (std::vector<Entry>{{"C:\\a.mp3", "a", -1}}))
      << "any value other than 1 leaves marker lines alone";
}

// Titles and paths stay paired whatever stands between them.
TEST_F(LineReaderTest, TitlesWaitForTheirPathAndNeverCarryOver) {
  // A URL is not a path, yet it uses up a waiting title. Empty lines and directives other than
  // #EXTINF: leave the title waiting, and a line starting with # is not taken as a path even with
  // a backslash and a full stop in it.
  const struct {
    const char* label;
    std::vector<std::string> lines;
    std::vector<Entry> entries;
    uint8_t use_ext_inf = 1;
  } cases[] = {
      {"title with a backslash and a full stop is not a path",
       {"#EXTINF:100,Rock\\Pop - No.1", "C:\\a.mp3", "C:\\b.mp3"},
       {{"C:\\a.mp3", "Rock\\Pop - No.1 ", 100}, {"C:\\b.mp3", "b", -1}}},
      {"directives and empty lines between title and path",
       {"#EXTINF:100,Song", "#EXTGRP:Rock", "", "# comment", "C:\\a.mp3", "C:\\b.mp3"},
       {{"C:\\a.mp3", "Song ", 100}, {"C:\\b.mp3", "b", -1}}},
      {"a second title replaces the waiting one",
       {"#EXTINF:1,First", "#EXTINF:2,Second", "C:\\a.mp3"},
       {{"C:\\a.mp3", "Second ", 2}}},
      {"a title without its path does not reach the next playlist",
       {"#EXTM3U", "#EXTINF:1,Orphan", "http://radio/stream", "#EXTM3U", "C:\\next.mp3"},
       {{"C:\\next.mp3", "next", -1}}},
      {"a URL uses up the waiting title and its duration",
       {"#EXTINF:15,Radio", "http://radio/stream", "C:\\m\\afterurl.mp3"},
       {{"C:\\m\\afterurl.mp3", "afterurl", -1}}},
      {"marker with a backslash and full stop and no ExtInf",
       {"#EXTINF:100,Rock\\Pop - No.1", "C:\\a.mp3"},
       {{"C:\\a.mp3", "a", 0}},
       0},
      {"directive that looks like a path",
       {"#EXTINF:3,Kept", "#EXTGRP:Rock\\Pop.x", "C:\\a.mp3"},
       {{"C:\\a.mp3", "Kept ", 3}}},
  };
  for (const auto& c : cases) {
    // A new state for each case: the case without ExtInf relies on the duration starting at 0.
    PluginState fresh;
    EXPECT_EQ(ReadLines(fresh, c.lines, {.strip = 1, .use_ext_inf = c.use_ext_inf}), c.entries)
        << c.label;
    EXPECT_FALSE(fresh.TitleWaiting) << c.label;
    ReleaseStateTexts(fresh);
  }
}

TEST_F(LineReaderTest, NonPathLineTakesADerivedTitleOnlyWhileATitleWaits) {
  Feed("#EXTINF:1,Radio");
  Feed("http://radio/stream.mp3");
  // The name starts after the last backslash or colon, so "http:" is cut off, and stripping
  // removes ".mp3".
  EXPECT_EQ(Str(state.OutTitle), "//radio/stream") << "the waiting title gives way";
  EXPECT_EQ(state.Duration, -1) << "and its duration goes with it";
  EXPECT_FALSE(state.OutPath);
  EXPECT_FALSE(state.TitleWaiting);
  SetDuration(state, 9);
  Feed("http://other/stream.mp3");
  EXPECT_EQ(Str(state.OutTitle), "//radio/stream") << "no title waits: nothing changes";
  EXPECT_EQ(state.Duration, 9) << "no title waits: the duration stays";
  Feed("C:\\a.mp3");
  EXPECT_EQ(Str(state.OutTitle), "a");
}

TEST_F(LineReaderTest, CountersCountPathsAndTitles) {
  // The four titles are A, C, D and the one derived for b.mp3. D replaces C before a path comes,
  // yet both count.
  Read({"#EXTINF:1,A", "C:\\a.mp3", "C:\\b.mp3", "#EXTINF:2,C", "#EXTINF:3,D", "C:\\d.mp3"});
  EXPECT_EQ(state.PathCount, 3);
  EXPECT_EQ(state.TitleCount, 4);
  // Signed overflow is undefined in C++, so a plain ++ on an int32_t could not be relied on to
  // give INT32_MIN here.
  state.PathCount = INT32_MAX;
  Feed("C:\\wrap.mp3");
  EXPECT_EQ(state.PathCount, INT32_MIN) << "a counter wraps";
}

TEST_F(LineReaderTest, LinesAreStoredByReference) {
  HeldText line("C:\\Music\\song.mp3"), ext(".m3u");
  ReadLine(state, line.get(), ext.get(), 1, 1);
  EXPECT_EQ(state.LineText, line.get());
  EXPECT_EQ(state.OutPath, line.get());
  EXPECT_EQ(RefCountOf(line.get()), 3) << "host, LineText and OutPath";
  HeldText next("#EXTM3U");
  ReadLine(state, next.get(), ext.get(), 1, 1);
  EXPECT_EQ(RefCountOf(line.get()), 2) << "LineText gave its reference up";
  ClearOutputs(state);
  EXPECT_EQ(RefCountOf(line.get()), 1);
}

// Lines fed in a row as a host feeds a playlist, most with one extension
// record; after each call, the holders of every line record: the host, and
// LineText and OutPath where they hold it.
TEST_F(LineReaderTest, LinesInARowAreHeldByLineTextAndOutPath) {
  HeldText m3u(".m3u"), other_m3u(".M3U"), txt(".txt");
  HeldText path("C:\\Music\\a.mp3"), info("#EXTINF:100,A"), next("C:\\Music\\b.mp3");
  // Each row starts from what the row before left, so their order matters. After the third row the
  // first path has 2 holders, the host and OutPath, because LineText moved on to the #EXTINF:
  // line. With .txt a line reaches LineText but not OutPath, so the second path keeps its 2 and
  // path_count stays at 6.
  const struct {
    const char* label;
    const HeldText* line;
    const HeldText* ext;
    int32_t path, info, next;  // holders after the call
    int32_t path_count;
  } rows[] = {
      {"a path line", &path, &m3u, 3, 1, 1, 1},
      {"the line LineText holds, again", &path, &m3u, 3, 1, 1, 2},
      {"an #EXTINF: line", &info, &m3u, 2, 2, 1, 2},
      {"the path OutPath holds, LineText not", &path, &m3u, 3, 1, 1, 3},
      {"another path", &next, &m3u, 1, 1, 3, 4},
      {"a path with another extension record", &path, &other_m3u, 3, 1, 1, 5},
      {"the same, the extension record now held", &next, &other_m3u, 1, 1, 3, 6},
      {"a path with an extension of another kind", &path, &txt, 2, 1, 2, 6},
      {"a path line after it", &next, &m3u, 1, 1, 3, 7},
  };
  for (const auto& r : rows) {
    ReadLine(state, r.line->get(), r.ext->get(), 1, 1);
    EXPECT_EQ(state.LineText, r.line->get()) << r.label;
    EXPECT_EQ(RefCountOf(path.get()), r.path) << r.label << ": holders of the first path";
    EXPECT_EQ(RefCountOf(info.get()), r.info) << r.label << ": holders of the #EXTINF: line";
    EXPECT_EQ(RefCountOf(next.get()), r.next) << r.label << ": holders of the second path";
    EXPECT_EQ(state.PathCount, r.path_count) << r.label;
  }
  EXPECT_EQ(Str(state.OutPath), "C:\\Music\\b.mp3");
  EXPECT_EQ(Str(state.OutTitle), "b") << "derived: no title waited";
}

// The old LineText's free refused on a path line: the line is stored, the
// rest of the call does not run, and OutPath keeps no reference to it.
TEST_F(LineReaderTest, ARefusedFreeOfTheOldLineLeavesThePathUntaken) {
  HeldText ext(".m3u"), header("#EXTM3U");
  ReadLine(state, header.get(), ext.get(), 1, 1);
  HostString comment = MakeRecord("#comment");
  const HostString refused = comment;
  // Leaves UseExtInf at 0, so that the 1 passed by the failing call would show if it were stored.
  ReadLine(state, comment, ext.get(), 0, 0);
  Release(&comment);  // LineText is its only holder now
  HeldText path("C:\\Music\\a.mp3");
  memory().RefuseFrees(true);
  try {
    ReadLine(state, path.get(), ext.get(), 1, 1);
    ADD_FAILURE() << "free was not refused";
  } catch (const PluginError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidPointer);
  }
  memory().RefuseFrees(false);
  EXPECT_EQ(state.LineText, path.get());
  EXPECT_EQ(RefCountOf(path.get()), 2) << "the host and LineText";
  EXPECT_FALSE(state.OutPath);
  EXPECT_EQ(state.PathCount, 0);
  EXPECT_EQ(state.UseExtInf, 0) << "the flags are stored after the line";
  FreeBlock(HeaderOf(refused));
}

TEST_F(LineReaderTest, ConstantLinesAreCopiedWhenStored) {
  static const ConstantRecord kLine("C:\\const.mp3");
  static const ConstantRecord kExt(".M3U");
  ReadLine(state, kLine.Value(), kExt.Value(), 1, 1);
  EXPECT_NE(state.LineText.chars, kLine.chars);
  EXPECT_EQ(Str(state.LineText), "C:\\const.mp3");
  // The constant is copied once, for LineText, and OutPath refers to that copy; storing the
  // argument itself a second time would make another record.
  EXPECT_EQ(RefCountOf(state.LineText), 2) << "LineText and OutPath share the copy";
  EXPECT_EQ(state.OutPath, state.LineText);
}

TEST_F(LineReaderTest, DoubleBytePathsKeepTrailBackslashes) {
  ActiveLeadBytes().AddRange(0x81, 0x9F);
  ActiveLeadBytes().AddRange(0xE0, 0xFC);
  // 0x95 0x5C is one character whose second byte equals a backslash. With the ranges set, the name
  // starts after "D:\" and keeps both bytes; the later call, without them, splits at 0x5C and
  // gives a.mp3. The literal is broken there because the hex escape would take in the "a" that
  // follows.
  Feed(
      "D:\\\x95\x5C"
      "a.mp3",
      0);
  const std::string title = Str(state.OutTitle);
  // The lead bytes are not part of state, so they are cleared here for the second Feed and for the
  // tests that run later.
  ActiveLeadBytes().Clear();
  EXPECT_EQ(title,
            "\x95\x5C"
            "a.mp3");
  Feed(
      "D:\\\x95\x5C"
      "a.mp3",
      0);
  EXPECT_EQ(Str(state.OutTitle), "a.mp3");
}

}  // namespace
}  // namespace jek
