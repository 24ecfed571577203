// SPDX-License-Identifier: MIT
#include "core/plugin_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text_services.h"
#include "tests/support/memory_test.h"
#include "tests/support/playlist_driver.h"

namespace jek {
namespace {

using testing::Entry;
using testing::HeldText;
using testing::MakeRecord;
using testing::ReadLines;
using testing::Str;
using testing::WriteEntries;

// Checks what a plug-in state keeps, shares and gives up between calls. Reading and writing run
// against one state, and after ClearOutputs its results are compared with those of a newly made
// one. Other tests set the fields directly and then watch them through the fetch functions, the
// reference counts and the count of freed blocks. The extension test counts calls of the
// lower-case service to see when a stored result is used again.
class PluginStateTest : public testing::MemoryTest {};

// What a session leaves behind does not reach the next playlist once the host
// clears: it reads and writes as on a freshly loaded state, but for what load
// and a clear are documented to give differently (the header once per load,
// the duration 0 before the first clear and -1 after one).
TEST_F(PluginStateTest, AfterAClearTheNextPlaylistReadsAndWritesAsAfterLoad) {
  // The last info line has no path after it, so its title and duration are still waiting when the
  // clear comes.
  ReadLines(state, {"#EXTINF:99,Old", "D:\\old.mp3", "http://radio", "#EXTINF:5,Waits"});
  // This write uses up the state's one header, which the comparison below depends on.
  WriteEntries(state, {{"D:\\old.mp3\r\n", "Old ", 99}});
  ClearOutputs(state);
  PluginState fresh;
  // The list opens with an info line, so the different starting durations, -1 after a clear and 0
  // after load, do not show in the entries.
  const std::vector<std::string> next = {"#EXTINF:12,A", "C:\\a.mp3", "http://radio",
                                         "#EXTINF:7,B",  "C:\\b.mp3", "C:\\c.mp3"};
  EXPECT_EQ(ReadLines(state, next), ReadLines(fresh, next));
  const std::vector<Entry> entries = {{"C:\\a.mp3\r\n", "A ", 12}, {"C:\\c.mp3\r\n", "c", -1}};
  const std::string header = "#EXTM3U\r\n";
  // The cleared state writes no second header, so it is put in front by hand to make the two texts
  // equal.
  EXPECT_EQ(header + WriteEntries(state, entries), WriteEntries(fresh, entries));
  ReleaseStateTexts(fresh);

  PluginState loaded;
  // The first path has no info line and gets the starting 0. The 33 belongs to the path after its
  // info line alone, so the same "C:\d.mp3" gets -1 at the end. A title from an info line gains a
  // space, one from a file name does not.
  EXPECT_EQ(
      ReadLines(loaded, {"C:\\d.mp3", "#EXTINF:33,T", "C:\\t.mp3", "C:\\d.mp3"}),
      (std::vector<Entry>{{"C:\\d.mp3", "d", 0}, {"C:\\t.mp3", "T ", 33}, {"C:\\d.mp3", "d", -1}}));
  ReleaseStateTexts(loaded);
}

TEST_F(PluginStateTest, ClearOutputsEmptiesTheOutputsOnly) {
  state.LineText = MakeRecord("line");
  state.OutPath = MakeRecord("path");
  state.OutTitle = MakeRecord("title");
  state.SaveText = MakeRecord("text");
  state.SavePath = MakeRecord("save");
  // Three different counts, none of them zero, so that a reset or a mix-up would show.
  state.PathCount = 3;
  state.TitleCount = 4;
  state.SaveCount = 5;
  state.Duration = 7;
  ClearOutputs(state);
  EXPECT_FALSE(state.OutPath);
  EXPECT_FALSE(state.OutTitle);
  EXPECT_FALSE(state.SaveText);
  EXPECT_EQ(CurrentDuration(state), -1);
  EXPECT_EQ(Str(state.LineText), "line");
  EXPECT_EQ(Str(state.SavePath), "save");
  EXPECT_EQ(state.PathCount, 3);
  EXPECT_EQ(state.TitleCount, 4);
  EXPECT_EQ(state.SaveCount, 5);
}

TEST_F(PluginStateTest, FetchReplacesTheCallersValue) {
  using Fetch = void (*)(PluginState&, HostString*);
  const struct {
    const char* name;
    Fetch fetch;
    HostString PluginState::*field;
  } fetches[] = {{"FetchPath", FetchPath, &PluginState::OutPath},
                 {"FetchTitle", FetchTitle, &PluginState::OutTitle},
                 {"FetchPlaylistText", FetchPlaylistText, &PluginState::SaveText}};
  for (const auto& f : fetches) {
    // The variable starts with a record that nothing else holds, so the fetch has to free it even
    // though the field is empty.
    HostString caller = MakeRecord("old value");
    const int64_t frees = memory().Frees();
    f.fetch(state, &caller);
    EXPECT_FALSE(caller) << f.name << ": an empty field leaves the variable null";
    EXPECT_EQ(memory().Frees(), frees + 1) << f.name << ": the only reference was given up";

    // The field is still null here, so plain assignment overwrites no reference and hands the new
    // record's only one to the state.
    state.*f.field = MakeRecord("field");
    f.fetch(state, &caller);
    EXPECT_EQ(caller, state.*f.field) << f.name;
    EXPECT_EQ(RefCountOf(caller), 2) << f.name;
    // The variable already holds this record: one reference is taken and one given up, so the
    // count stays at 2.
    f.fetch(state, &caller);
    EXPECT_EQ(RefCountOf(caller), 2) << f.name << ": fetching again into the same variable";
    Release(&caller);
    EXPECT_EQ(Str(state.*f.field), "field") << f.name << ": the field itself is unchanged";
  }
}

TEST_F(PluginStateTest, SetDurationSetsTheDuration) {
  SetDuration(state, -5);
  EXPECT_EQ(CurrentDuration(state), -5);
}

// At namespace scope because the counting lambda captures nothing.
int lower_case_calls = 0;

TEST_F(PluginStateTest, ExtensionIsTestedOncePerRecordHeld) {
  lower_case_calls = 0;
  // Lower-casing is part of testing an extension, so the number of calls tells how often one was
  // really tested.
  InstallLowerCaseService([](char* bytes, uint32_t n) {
    ++lower_case_calls;
    AsciiLowerCase(bytes, n);
  });
  // The first and last differ only in letter case but are separate records, so the result for one
  // is not used for the other.
  HeldText m3u(".M3U"), txt(".txt"), other(".m3u");
  EXPECT_TRUE(StoreExtension(state, m3u.get()));
  EXPECT_TRUE(StoreExtension(state, m3u.get()));
  EXPECT_EQ(lower_case_calls, 1) << "the same record held again is not tested again";
  EXPECT_FALSE(StoreExtension(state, txt.get()));
  EXPECT_TRUE(StoreExtension(state, other.get()));
  EXPECT_EQ(state.ExtText, other.get());
  // One call for m3u, stored twice, one for txt and one for other.
  EXPECT_EQ(lower_case_calls, 3);

  // A store that fails leaves no result behind for the record still held.
  static const ConstantRecord kConstant(".TXT");
  // Storing a constant needs a block for its copy, so the failing request hits that store before
  // the extension is tested.
  memory().FailRequest(1);
  EXPECT_THROW(StoreExtension(state, kConstant.Value()), PluginError);
  EXPECT_TRUE(StoreExtension(state, other.get()));
  // Only the store of other adds a call, 3 to 4: it is tested afresh although the state held that
  // record all along.
  EXPECT_EQ(lower_case_calls, 4);
  // A constant is copied when stored, so it is tested every time.
  EXPECT_FALSE(StoreExtension(state, kConstant.Value()));
  EXPECT_FALSE(StoreExtension(state, kConstant.Value()));
  // Takes the counting function out again so that later tests do not run through it.
  InstallLowerCaseService(nullptr);
  EXPECT_EQ(lower_case_calls, 6);
}

TEST_F(PluginStateTest, ReleasingTheTextsFreesWhatOnlyTheStateHeld) {
  HeldText host("shared");
  // Two fields share the host's record, which brings its count to 3; the release has to give back
  // both references, not one per record.
  Assign(&state.LineText, host.get());
  Assign(&state.OutPath, host.get());
  state.OutTitle = MakeRecord("own");
  ReleaseStateTexts(state);
  EXPECT_EQ(RefCountOf(host.get()), 1);
  EXPECT_EQ(host.str(), "shared") << "a record the host still holds survives";
  EXPECT_FALSE(state.OutTitle);
}

}  // namespace
}  // namespace jek
