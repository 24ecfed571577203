// Reference counts and blocks of the string records that cross the boundary:
// the interface check, and a whole session watched through the tracking
// manager.
#include <string>
#include <vector>

#include "host/check/run_checks.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using host::HostText;
using host::PluginExports;

// Reference counts after every call, constants copied, old records freed,
// nothing freed that the host holds, fetched texts valid after unload: the
// interface check that `plhost check` runs.
TEST(HostStringsCheck, ReferenceCountsAndBlocksAfterEveryCall) {
  EXPECT_EQ(check::RunCheck("host-strings", PluginPath()), std::vector<std::string>{});
}

using StringExchangeTest = CountingPluginTest;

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
