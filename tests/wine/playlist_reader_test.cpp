// SPDX-License-Identifier: MIT
// The host library's reading loop: the entries are the plug-in's whatever
// record a line travels in, the line records are written over only while
// the reader alone holds them, and with one guard a line every call is
// still checked and a raise still reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/playlist_loops.h"
#include "tests/support/block_bounds.h"
#include "tests/wine/code_patch.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using host::Entry;
using host::FetchedEntry;
using host::PlaylistReader;

class PlaylistReaderTest : public CountingPluginTest {};

TEST_F(PlaylistReaderTest, EntriesAreThePluginsWhicheverRecordALineTravelsIn) {
  const std::string long_path =
      "D:\\" + std::string(300, 'x') + ".mp3";  // more than a record's room
  struct Case {
    std::string line;
    bool entry;
    std::string path, title;
    int32_t duration;
  };
  const Case cases[] = {
      {"#EXTM3U", false, "", "", 0},
      {"#EXTINF:215,Artist - Song", false, "", "", 0},
      {"C:\\Music\\song.mp3", true, "C:\\Music\\song.mp3", "Artist - Song ", 215},
      {"D:\\b.mp3", true, "D:\\b.mp3", "b", -1},
      {"", false, "", "", 0},
      {long_path, true, long_path, std::string(300, 'x'), -1},
      {"C:\\c.mp3", true, "C:\\c.mp3", "c", -1},
      {"C:\\d.mp3", true, "C:\\d.mp3", "d", -1},
  };
  PlaylistReader fetching(plugin(), ".m3u", {});
  std::vector<std::string> seen;
  // Twice over, so that every record is written over at least once.
  for (int round = 0; round < 2; ++round) {
    int64_t number = 0;
    for (const Case& c : cases) {
      FetchedEntry entry;
      ASSERT_EQ(fetching.Feed(c.line, ++number, entry), c.entry) << c.line;
      if (!c.entry) continue;
      EXPECT_EQ(entry.line, number);
      EXPECT_EQ(entry.path, c.path);
      EXPECT_EQ(entry.title, c.title);
      EXPECT_EQ(entry.duration, c.duration);
      seen.emplace_back(entry.path);
    }
  }
  EXPECT_EQ(seen.size(), 10u);
  // A copying reader on the same plug-in gives the same entries.
  PlaylistReader copying(plugin(), ".m3u", {});
  Entry entry;
  ASSERT_FALSE(copying.Feed("#EXTINF:7,Seven", 1, entry));
  ASSERT_TRUE(copying.Feed("C:\\seven.mp3", 2, entry));
  EXPECT_EQ(entry, (Entry{2, "C:\\seven.mp3", "Seven ", 7}));
}

TEST_F(PlaylistReaderTest, ALineRecordIsWrittenOverOnlyWhileTheReaderAloneHoldsIt) {
  PlaylistReader reader(plugin(), ".m3u", {});
  FetchedEntry entry;
  const testing::BlockCounts before = memory().Calls();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(reader.Feed("C:\\a" + std::to_string(i) + ".mp3", i + 1, entry));
    // The plug-in holds this line's record as LineText and gave it as the
    // path: it is the record the entry reads.
    EXPECT_EQ(entry.path, "C:\\a" + std::to_string(i) + ".mp3");
  }
  const testing::BlockCounts used = memory().Calls() - before;
  // The plug-in's blocks for 100 derived titles at most, and two line
  // records in turn, made once.
  EXPECT_LE(used.obtains, testing::MostReaderRequests(0, 100) + 2);
}

// Stands in for JEK_PL_Out_2 but leaves its argument on the stack, as a
// caller-cleans function does where the caller expects the callee to clean.
void __cdecl OutLeavingItsArgument(char**) {}

TEST_F(PlaylistReaderTest, EveryCallOfALineIsStillCheckedAndARaiseReported) {
  PlaylistReader reader(plugin(), ".m3u", {});
  FetchedEntry entry;
  // The plug-in raises on a duration that is no number: the line is no entry,
  // and reading goes on.
  EXPECT_THROW(reader.Feed("#EXTINF:x,Bad", 1, entry), host::PluginException);
  EXPECT_TRUE(reader.Feed("C:\\ok.mp3", 2, entry));
  {
    // The calls of a line share one guard; each still goes through the stub.
    CodePatch patch(reinterpret_cast<void*>(plugin().Exports().Out_2),
                    reinterpret_cast<const void*>(&OutLeavingItsArgument));
    try {
      reader.Feed("C:\\broken.mp3", 3, entry);
      ADD_FAILURE() << "the broken call went unnoticed";
    } catch (const host::CallingConventionError& error) {
      EXPECT_STREQ(error.what(), "JEK_PL_Out_2 left 4 bytes of arguments on the stack");
    }
  }
  EXPECT_TRUE(reader.Feed("C:\\after.mp3", 4, entry));
  EXPECT_EQ(entry.path, "C:\\after.mp3");
}

}  // namespace
}  // namespace jek::wine_test
