// SPDX-License-Identifier: MIT
// Blocks the reader obtains per entry, read the way a host reads: texts are
// passed in by reference, and in the steady state an entry asks for no more
// blocks than its bound (tests/support/block_bounds.h) and gives back what it
// took.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "reader/line_reader.h"
#include "tests/allocations/request_counter.h"
#include "tests/support/block_bounds.h"
#include "tests/support/memory_test.h"

namespace jek {
namespace {

using testing::HeldText;
using testing::MostReaderRequests;
using testing::RequestCounter;

class ReaderAllocationTest : public testing::MemoryTest {
 protected:
  void TearDown() override {
    Release(path_.var());
    Release(title_.var());
    records_.clear();
    MemoryTest::TearDown();
  }

  // The host's texts, made before any counting starts.
  HostString Record(const std::string& bytes) { return records_.emplace_back(bytes).get(); }

  // One line as a host passes it: ReadLine, then the path, and for a path the title
  // and the duration too, and the outputs cleared.
  void Feed(HostString line, HostString ext, uint8_t strip, uint8_t use_ext_inf) {
    ReadLine(state, line, ext, strip, use_ext_inf);
    FetchPath(state, path_.var());
    if (!path_.get()) return;
    FetchTitle(state, title_.var());
    ClearOutputs(state);
  }

  HeldText path_, title_;  // the host's variables, kept from line to line
  std::deque<HeldText> records_;
};

TEST_F(ReaderAllocationTest, PassedTextsAreStoredByReference) {
  const HostString ext = Record(".m3u");
  const HostString info = Record("#EXTINF:215,Artist - Song");
  const HostString line = Record("C:\\Music\\song.mp3");
  ReadLine(state, info, ext, 1, 1);
  const RequestCounter counter;
  ReadLine(state, line, ext, 1, 1);
  EXPECT_LE(counter.Obtains() + counter.Resizes(), 0) << "a path with its title waiting";
  EXPECT_EQ(state.LineText.chars, line.chars);
  EXPECT_EQ(state.OutPath.chars, line.chars);
  EXPECT_EQ(state.ExtText.chars, ext.chars);
  EXPECT_EQ(RefCountOf(line), 3) << "the host, LineText and OutPath";

  HeldText fetched;
  FetchPath(state, fetched.var());
  EXPECT_EQ(fetched.get().chars, line.chars) << "fetching hands out the same record";
  EXPECT_LE(counter.Obtains(), 0);
}

TEST_F(ReaderAllocationTest, BlocksPerEntryInTheSteadyState) {
  // The bound of the entry's requests, set by where its title comes from.
  constexpr int64_t kInfo = MostReaderRequests(1, 0), kDerived = MostReaderRequests(0, 1);
  constexpr int64_t kNoEntry = 0;
  const struct {
    const char* label;
    std::vector<std::string> lines;  // one entry
    int64_t most;                    // requests, at most
    const char* ext = ".m3u";
    uint8_t strip = 1, use_ext_inf = 1;
  } cases[] = {
      {"an #EXTINF title: written over WorkTitle's block, then copied with its space",
       {"#EXTINF:215,Artist - Song", "C:\\Music\\song.mp3"},
       kInfo},
      {"a title that ends in a space is shared by OutTitle, then held by the host",
       {"#EXTINF:215,Artist - Song ", "C:\\Music\\song.mp3"},
       kInfo},
      {"commas in the title, -1, a UNC path",
       {"#EXTINF:-1,Last, First, live", "\\\\server\\share\\a.mp3"},
       kInfo},
      {"the duration text is read in place (blanks, hexadecimal)",
       {"#EXTINF:   $FF,x", "C:\\x"},
       kInfo},
      {"a title longer than a new WorkTitle's usual block: a block of its size, written over",
       {"#EXTINF:1," + std::string(60, 't'), "C:\\Music\\song.mp3"},
       kInfo},
      {"a derived title", {"D:\\Other\\track.mp3"}, kDerived},
      {"a derived title, extension kept", {"D:\\Other\\track.mp3"}, kDerived, ".m3u", 0},
      {"directives and empty lines take nothing",
       {"#EXTM3U", "", "#EXTGRP:Rock", "C:\\Music\\a.mp3"},
       kDerived},
      {"the extension is compared without a lower-cased copy",
       {"#EXTINF:1,a", "C:\\Music\\a.mp3"},
       kInfo,
       ".M3u"},
      {"another extension takes nothing", {"#EXTINF:1,a", "C:\\Music\\a.mp3"}, kNoEntry, ".txt"},
      {"#EXTINF lines ignored when not asked for",
       {"#EXTINF:1,a", "C:\\Music\\a.mp3"},
       kDerived,
       ".m3u",
       1,
       0},
  };
  constexpr int kRounds = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ReleaseStateTexts(state);
    const HostString ext = Record(c.ext);
    std::vector<HostString> lines;
    for (const std::string& line : c.lines) lines.push_back(Record(line));
    auto read_entry = [&] {
      for (HostString line : lines) Feed(line, ext, c.strip, c.use_ext_inf);
    };
    read_entry();  // the first entry may find fields still empty
    const RequestCounter counter;
    for (int round = 0; round < kRounds; ++round) read_entry();
    EXPECT_LE(counter.Obtains() + counter.Resizes(), c.most * kRounds);
    EXPECT_EQ(counter.Frees(), counter.Obtains()) << "each entry gives back what it took";
  }
}

}  // namespace
}  // namespace jek

namespace jek {
namespace {

// WorkTitle is written over in place only while the reader alone holds it: a
// title that OutTitle shared and the host fetched stays as the host has it,
// also when the host passes that record back in as the line.
TEST_F(ReaderAllocationTest, AWorkTitleThatAnotherHolderHasIsNeverWrittenOver) {
  const HostString ext = Record(".m3u");
  const HostString path = Record("C:\\Music\\a.mp3");
  for (const char* line : {"#EXTINF:1,#EXTINF:2,Shared ", "C:\\Music\\a.mp3"}) {
    Feed(Record(line), ext, 1, 1);
  }
  HeldText kept;  // a reference of the host's own, kept to the end
  Assign(kept.var(), title_.get());
  const HostString fetched = kept.get();
  ASSERT_EQ(fetched, state.WorkTitle) << "the host holds WorkTitle's record";
  ASSERT_EQ(std::string(View(fetched)), "#EXTINF:2,Shared ");

  const RequestCounter counter;
  Feed(fetched, ext, 1, 1);  // the line is WorkTitle's record, its title a part of it
  EXPECT_EQ(std::string(View(fetched)), "#EXTINF:2,Shared ");
  EXPECT_EQ(std::string(View(state.WorkTitle)), "Shared ");
  EXPECT_GE(counter.Obtains(), 1) << "a new WorkTitle, which OutTitle shares";
  EXPECT_LE(counter.Obtains() + counter.Resizes(), MostReaderRequests(1, 0));

  Feed(path, ext, 1, 1);  // the host now holds "Shared "
  Feed(Record("#EXTINF:3,Other"), ext, 1, 1);
  EXPECT_EQ(std::string(View(title_.get())), "Shared ");
  EXPECT_EQ(std::string(View(fetched)), "#EXTINF:2,Shared ");
  EXPECT_EQ(std::string(View(state.OutTitle)), "Other ");
}

}  // namespace
}  // namespace jek
