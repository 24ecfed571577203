// SPDX-License-Identifier: MIT
#include "writer/playlist_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/line_reader.h"
#include "tests/support/memory_test.h"
#include "tests/support/playlist_driver.h"

namespace jek {
namespace {

using testing::Entry;
using testing::HeldText;
using testing::Str;
using testing::WriteEntries;

// Appends entries to a plug-in state and compares the playlist text that gathers in SaveText with
// the exact bytes expected. Save passes one path, title and extension to AppendEntry, while the
// table and the round trip go through WriteEntries. The state carries the text, the duration and
// the header's having been written from one call to the next, so the order of calls within a test
// matters. Further tests follow reference counts to see which records the state shares with its
// caller. States made inside a test give up their texts through ReleaseStateTexts before they go
// out of scope.
class PlaylistWriterTest : public testing::MemoryTest {
 protected:
  void Save(const std::string& path, const std::string& title, const std::string& ext = ".m3u") {
    HeldText p(path), t(title), e(ext);
    AppendEntry(state, p.get(), t.get(), e.get());
  }
};

TEST_F(PlaylistWriterTest, FirstEntryAfterLoad) {
  // Set before the save, because an entry is written with the duration the state holds at that
  // moment.
  SetDuration(state, 215);
  Save("C:\\Music\\song.mp3", "Artist - Song ");
  EXPECT_EQ(Str(state.SaveText), "#EXTM3U\r\n#EXTINF:215,Artist - Song \r\nC:\\Music\\song.mp3");
}

// An info line appears only for a title that ends in a space: "A " gets one, "B" and the empty
// title do not. It is written even when the path is empty.
TEST_F(PlaylistWriterTest, EntriesAsGoldenText) {
  const struct {
    const char* label;
    std::vector<Entry> entries;
    // The last case gives its lengths, 6 and 30, explicitly, since a plain literal would end at
    // the zero byte inside it.
    std::string text;
  } cases[] = {
      {"titles ending in a space get an info line",
       {{"C:\\a.mp3\r\n", "A ", 1}, {"C:\\b.mp3\r\n", "B", 2}, {"C:\\c.mp3\r\n", "", 3}},
       "#EXTM3U\r\n#EXTINF:1,A \r\nC:\\a.mp3\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n"},
      {"one space, negative and extreme durations, commas",
       {{"p1", " ", -5}, {"p2", "Last, First ", INT32_MIN}, {"p3", "x ", INT32_MAX}},
       "#EXTM3U\r\n#EXTINF:-5, \r\np1#EXTINF:-2147483648,Last, First \r\np2"
       "#EXTINF:2147483647,x \r\np3"},
      {"no line break is added after a path",
       {{"C:\\a.mp3", "A ", 1}, {"C:\\b.mp3", "B ", 2}},
       "#EXTM3U\r\n#EXTINF:1,A \r\nC:\\a.mp3#EXTINF:2,B \r\nC:\\b.mp3"},
      {"an empty path adds nothing of its own",
       {{"", "A", 1}, {"", "B ", 2}, {"C:\\c.mp3", "", 3}},
       "#EXTM3U\r\n#EXTINF:2,B \r\nC:\\c.mp3"},
      {"bytes pass unchanged",
       {{std::string("C:\\\xE9\0x", 6), "\xC0\xFF ", 0}},
       std::string("#EXTM3U\r\n#EXTINF:0,\xC0\xFF \r\nC:\\\xE9\0x", 30)},
  };
  for (const auto& c : cases) {
    // Each case needs its own state: the header comes once per state, and the text would run on
    // from the case before.
    PluginState fresh;
    EXPECT_EQ(WriteEntries(fresh, c.entries), c.text) << c.label;
    ReleaseStateTexts(fresh);
  }
}

TEST_F(PlaylistWriterTest, HeaderOncePerLoadAndOnlyForM3uCalls) {
  Save("C:\\x.mp3", "x ", ".txt");
  EXPECT_FALSE(state.SaveText) << "another extension adds nothing";
  EXPECT_EQ(state.SaveCount, 0);
  EXPECT_EQ(Str(state.SavePath), "C:\\x.mp3") << "the arguments are stored all the same";
  EXPECT_EQ(Str(state.ExtText), ".txt");

  // The extension matches whatever its letter case, and the header still appears here: the ".txt"
  // call before did not use it up.
  Save("a", "", ".M3u");
  EXPECT_EQ(Str(state.SaveText), "#EXTM3U\r\na");
  ClearOutputs(state);
  Save("b", "B ");
  EXPECT_EQ(Str(state.SaveText), "#EXTINF:-1,B \r\nb")
      << "no second header after a clear; the duration after a clear is -1";
  // The ".txt" call is not counted, and the clear in between does not reset the count.
  EXPECT_EQ(state.SaveCount, 2);
}

TEST_F(PlaylistWriterTest, DurationRightAfterLoadIsZeroAndReadingCarriesOver) {
  Save("a", "A ");
  EXPECT_EQ(Str(state.SaveText), "#EXTM3U\r\n#EXTINF:0,A \r\na");
  // The duration of the last line read is the one the next entry is written with.
  HeldText info("#EXTINF:42,Read"), ext(".m3u");
  // Reading an info line sets the same duration that saving uses, so 42 reaches the next entry,
  // while the text already written keeps its 0.
  ReadLine(state, info.get(), ext.get(), 1, 1);
  Save("b", "B ");
  EXPECT_EQ(Str(state.SaveText), "#EXTM3U\r\n#EXTINF:0,A \r\na#EXTINF:42,B \r\nb");
}

TEST_F(PlaylistWriterTest, FetchedTextStaysAsFetched) {
  Save("first\r\n", "One ");
  HeldText fetched;
  FetchPlaylistText(state, fetched.var());
  EXPECT_EQ(fetched.get(), state.SaveText) << "fetching shares the record";
  // One reference is the state's and one the caller's, so the next append may not change the
  // record in place.
  EXPECT_EQ(RefCountOf(fetched.get()), 2);
  const std::string before = fetched.str();

  Save("second\r\n", "Two ");
  EXPECT_NE(fetched.get(), state.SaveText) << "copy on write";
  EXPECT_EQ(fetched.str(), before);
  // The state gave up its reference when it moved to a new record, which leaves the caller as the
  // only holder.
  EXPECT_EQ(RefCountOf(fetched.get()), 1);
  EXPECT_EQ(Str(state.SaveText), before + "#EXTINF:0,Two \r\nsecond\r\n");

  HeldText again, twice;
  FetchPlaylistText(state, again.var());
  FetchPlaylistText(state, twice.var());
  EXPECT_EQ(again.str(), twice.str());
}

TEST_F(PlaylistWriterTest, ArgumentsAreStoredByReference) {
  HeldText path("C:\\a.mp3"), title("A "), ext(".m3u");
  AppendEntry(state, path.get(), title.get(), ext.get());
  EXPECT_EQ(state.SavePath, path.get());
  EXPECT_EQ(state.SaveTitle, title.get());
  EXPECT_EQ(state.WorkTitle, title.get());
  // The title ends in a space already, so WorkTitle can share the caller's record instead of
  // holding a changed copy.
  EXPECT_EQ(RefCountOf(title.get()), 3) << "host, SaveTitle and WorkTitle";
  EXPECT_EQ(RefCountOf(path.get()), 2) << "the path's characters were copied into SaveText";
}

// Written text read back line by line gives the same entries.
TEST_F(PlaylistWriterTest, ReadingBackGivesTheSameEntries) {
  // The titles are either empty or end in a space, so each one that is not empty gets an info line
  // and can be read back.
  const std::vector<Entry> written = {
      {"C:\\Music\\one.mp3\r\n", "Artist - One ", 215},
      {"D:\\Other\\two.mp3\r\n", "", 7},
      {"\\\\server\\share\\three.ogg\r\n", "Last, First ", -1},
      {"Music\\four.mp3\r\n", "Spaced  ", 0},
  };
  const std::string text = WriteEntries(state, written);

  // A separate state keeps the writer's last duration and stored texts out of the reading.
  PluginState reader;
  const auto read = testing::ReadLines(reader, testing::SplitLines(text));
  ReleaseStateTexts(reader);
  // The second entry had no info line, so its 7 was never written: reading takes the title "two"
  // from the file name and gives -1. The paths come back without their line breaks.
  const std::vector<Entry> expected = {
      {"C:\\Music\\one.mp3", "Artist - One ", 215},
      {"D:\\Other\\two.mp3", "two", -1},
      {"\\\\server\\share\\three.ogg", "Last, First ", -1},
      {"Music\\four.mp3", "Spaced  ", 0},
  };
  EXPECT_EQ(read, expected);

  // And once more: a title read back is written with no second space.
  PluginState again;
  EXPECT_EQ(WriteEntries(again, {{"x\r\n", read[0].title, 215}}),
            "#EXTM3U\r\n#EXTINF:215,Artist - One \r\nx\r\n");
  ReleaseStateTexts(again);
}

}  // namespace
}  // namespace jek
