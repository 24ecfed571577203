// SPDX-License-Identifier: MIT
// Reference counts and blocks of the string records that cross the boundary:
// the interface check, and a whole session watched through the tracking
// manager.
#include <string>
#include <vector>

#include "checker/run_checks.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using host::HostConstant;
using host::HostText;
using host::PluginExports;

// Reference counts after every call, constants copied, old records freed,
// nothing freed that the host holds, fetched texts valid after unload: the
// interface check that `plhost check` runs.
TEST(HostStringsCheck, ReferenceCountsAndBlocksAfterEveryCall) {
  EXPECT_EQ(check::RunCheck("host-strings", PluginPath()), std::vector<std::string>{});
}

using StringExchangeTest = CountingPluginTest;

// A HostConstant lies in a page of its own that the host made read-only: a
// write to it (its RefCount above all) faults inside the call, which the
// guard then reports as a failed call.
TEST_F(StringExchangeTest, HostConstantsAsEveryTextArgumentAreReadAndNeverWritten) {
  const HostConstant path("C:\\Music\\const.mp3\r\n"), title("Const "), ext(".M3U");
  const HostConstant ignored("anything"), info("#EXTINF:9,Read");
  plugin().Call(&PluginExports::PlayLitsInfo, 0, 7, 0, 0, ignored.Get());
  plugin().Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
  plugin().Call(&PluginExports::In, 0, info.Get(), ext.Get(), 1, 1);
  plugin().Call(&PluginExports::In, 0, path.Get(), ext.Get(), 1, 1);

  HostText save = Var(), out_path = Var(), out_title = Var();
  plugin().Call(&PluginExports::OutSave, save.Var());
  plugin().Call(&PluginExports::Out_1, out_path.Var());
  plugin().Call(&PluginExports::Out_2, out_title.Var());
  EXPECT_EQ(Str(save.View()), "#EXTM3U\r\n#EXTINF:7,Const \r\nC:\\Music\\const.mp3\r\n");
  EXPECT_EQ(out_path.View(), path.View());
  EXPECT_NE(out_path.Get(), path.Get()) << "the plug-in holds the host's constant";
  EXPECT_TRUE(memory().Owns(host::BlockOf(out_path.Get())));
  EXPECT_EQ(out_title.View(), "Read ");
  EXPECT_EQ(Time(), 9);
}

TEST_F(StringExchangeTest, AReadAndWriteSessionFreesEveryBlockExactlyOnce) {
  const char* lines[] = {"#EXTM3U",
                         "#EXTINF:215,Artist - Song",
                         "C:\\Music\\song.mp3",
                         "D:\\Other\\track.mp3",
                         "#EXTINF:-1,Stream",
                         "\\\\server\\live.pls"};
  struct Read {
    std::string path, title;
    int32_t duration;
  };
  std::vector<Read> entries;
  for (const char* text : lines) {
    HostText line = Text(text);
    In(line.Get());
    if (const std::string path = OutPath(); !path.empty()) {
      entries.push_back({path, OutTitle(), Time()});
      plugin().Call(&PluginExports::Clear, 0);
    }
  }
  // Clear empties SaveText too, so the entries are written after reading.
  for (const Read& entry : entries) {
    HostText path = Text(entry.path + "\r\n");
    HostText title = Text(entry.title);
    plugin().Call(&PluginExports::PlayLitsInfo, 0, entry.duration, 0, 0, nullptr);
    plugin().Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext_.Get());
  }
  HostText saved = Var();
  plugin().Call(&PluginExports::OutSave, saved.Var());
  EXPECT_EQ(saved.View(),
            "#EXTM3U\r\n#EXTINF:215,Artist - Song \r\nC:\\Music\\song.mp3\r\n"
            "D:\\Other\\track.mp3\r\n#EXTINF:-1,Stream \r\n\\\\server\\live.pls\r\n");
  saved.Reset();
  ext_.Reset();
  Unload();
  EXPECT_EQ(memory().Obtained(), memory().Frees());
  // TearDown: no block alive, none freed twice or foreign.
}

// JEK_PL_In takes a reference for the call only where the body could give up
// the last one of an argument before it is done with it: arguments whose only
// holder is a field of the plug-in, passed by a host that gave its own up.
TEST_F(StringExchangeTest, ArgumentsThatOnlyThePluginHoldsStayValidForTheCall) {
  // The extension is the old LineText, which the call gives up first.
  HostText kept = Text(".m3u");
  char* const ext_only_in_line = kept.Get();
  In(ext_only_in_line);
  kept.Reset();
  ASSERT_EQ(host::RefCountOf(ext_only_in_line), 1) << "LineText alone";
  HostText path = Text("C:\\Music\\a.mp3");
  plugin().Call(&PluginExports::In, 0, path.Get(), ext_only_in_line, 1, 1);
  EXPECT_EQ(host::RefCountOf(ext_only_in_line), 1) << "ExtText alone, LineText gave it up";
  EXPECT_TRUE(memory().Owns(host::BlockOf(ext_only_in_line)));
  EXPECT_EQ(OutPath(), "C:\\Music\\a.mp3");
  EXPECT_EQ(path.RefCount(), 3) << "host, LineText, OutPath";

  // The line is OutPath's record, which no one else holds any more.
  In(path.Get());
  HostText other = Text("#EXTM3U");
  In(other.Get());
  char* const line_only_in_out_path = path.Get();
  path.Reset();
  ASSERT_EQ(host::RefCountOf(line_only_in_out_path), 1) << "OutPath alone";
  In(line_only_in_out_path);
  EXPECT_EQ(host::RefCountOf(line_only_in_out_path), 2) << "LineText and OutPath";
  EXPECT_EQ(OutPath(), "C:\\Music\\a.mp3");
  // TearDown: every block freed once, none foreign.
}

TEST(LoadUnloadTest, LoadingAndUnloadingAllocatesNothingFromTheSharedManager) {
  auto& memory = testing::TrackingMemory::Instance();
  auto manager = host::PublishedManager::Publish(testing::TrackingFunctions());
  memory.ResetCounters();
  for (int i = 0; i < 3; ++i) {
    host::Plugin plugin(PluginPath(), manager);
  }
  EXPECT_EQ(memory.Requests(), 0);
  EXPECT_EQ(memory.Frees(), 0);
  EXPECT_EQ(memory.RogueFrees(), 0);
}

}  // namespace
}  // namespace jek::wine_test
