// Reference counts and blocks of the string records that cross the boundary,
// watched through the counting manager.
#include <string>
#include <vector>

#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using host::HostConstant;
using host::HostText;
using host::PluginExports;

using StringExchangeTest = CountingPluginTest;

struct LineCountCase {
  const char* label;
  const char* line;
  int32_t count_after_in;  // the host, LineText, and OutPath when it is a path
};

TEST_F(StringExchangeTest, JEK_PL_InKeepsReferencesToAHostRecord) {
  const LineCountCase cases[] = {
      {"ignored line", "#EXTM3U", 2},
      {"info line", "#EXTINF:215,Artist - Song", 2},
      {"path line", "C:\\Music\\song.mp3", 3},
      {"relative path", "Music\\song.mp3", 3},
  };
  for (const LineCountCase& c : cases) {
    HostText line = Text(c.line);
    In(line.Get());
    EXPECT_EQ(line.RefCount(), c.count_after_in) << c.label;
    // The next line takes LineText's reference away, Clear OutPath's.
    HostText next = Text("#EXTM3U");
    In(next.Get());
    plugin().Call(&PluginExports::Clear, 0);
    EXPECT_EQ(line.RefCount(), 1) << c.label;
  }
}

// A HostConstant lies in a page of its own that the host made read-only: a
// write to it (its RefCount above all) faults inside the call, which the
// guard then reports as a failed call.
TEST_F(StringExchangeTest, JEK_PL_InCopiesAHostConstantAndLeavesItUntouched) {
  const HostConstant line("C:\\Music\\const.mp3");
  const int64_t obtained = memory().Obtained();
  In(line.Get());

  HostText path = Var();
  plugin().Call(&PluginExports::Out_1, path.Var());
  ASSERT_NE(path.Get(), line.Get()) << "the plug-in holds the host's constant";
  EXPECT_TRUE(memory().Owns(host::BlockOf(path.Get())));
  EXPECT_EQ(path.View(), line.View());
  EXPECT_GT(memory().Obtained(), obtained);
  // LineText, OutPath and the host's variable: LineText's copy has one holder.
  EXPECT_EQ(path.RefCount(), 3);
  HostText next = Text("#EXTM3U");
  In(next.Get());
  EXPECT_EQ(path.RefCount(), 2);
  plugin().Call(&PluginExports::Clear, 0);
  EXPECT_EQ(path.RefCount(), 1);
}

TEST_F(StringExchangeTest, JEK_PL_Out_1FreesTheVariablesOldRecordAndSharesOutPath) {
  HostText line = Text("C:\\Music\\song.mp3");
  In(line.Get());
  HostText variable = Text("the host's own text");
  const void* old_block = host::BlockOf(variable.Get());
  plugin().Call(&PluginExports::Out_1, variable.Var());
  EXPECT_FALSE(memory().Owns(old_block)) << "the old record was not freed";
  EXPECT_EQ(variable.Get(), line.Get()) << "OutPath is handed out by reference";
  EXPECT_EQ(line.RefCount(), 4);  // host, LineText, OutPath, the variable

  plugin().Call(&PluginExports::Clear, 0);
  HostText other = Text("more");
  const void* other_block = host::BlockOf(other.Get());
  plugin().Call(&PluginExports::Out_1, other.Var());
  EXPECT_EQ(other.Get(), nullptr) << "an empty OutPath leaves the variable null";
  EXPECT_FALSE(memory().Owns(other_block));
}

struct FormatCase {
  uint32_t format;
  bool answers;
};

TEST_F(StringExchangeTest, JEK_PL_ExtAndExtInfoTouchTheVariableOnlyForFormatOne) {
  const FormatCase cases[] = {{0, false}, {2, false},    {0xFF, false},     {0x102, false},
                              {1, true},  {0x101, true}, {0xFFFFFF01, true}};
  for (auto fn : {&PluginExports::Ext, &PluginExports::ExtInfo}) {
    for (const FormatCase& c : cases) {
      HostText held = Text("kept");
      HostText variable = held.Share();
      const int64_t requests = memory().Requests();
      const int64_t frees = memory().Frees();
      plugin().Call(fn, variable.Var(), c.format);
      if (c.answers) {
        EXPECT_NE(variable.Get(), held.Get()) << c.format;
        EXPECT_EQ(variable.RefCount(), 1) << c.format;
        EXPECT_EQ(held.RefCount(), 1) << c.format;
      } else {
        EXPECT_EQ(variable.Get(), held.Get()) << c.format;
        EXPECT_EQ(held.RefCount(), 2) << c.format;
        EXPECT_EQ(memory().Requests(), requests) << c.format;
        EXPECT_EQ(memory().Frees(), frees) << c.format;
      }
    }
  }
}

TEST_F(StringExchangeTest, OutSaveThenInSaveCopiesOnWriteAndLeavesTheFetchedTextAlone) {
  HostText path = Text("C:\\Music\\a.mp3\r\n");
  HostText title = Text("A ");
  plugin().Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext_.Get());
  HostText fetched = Var();
  plugin().Call(&PluginExports::OutSave, fetched.Var());
  const std::string before = Str(fetched.View());
  EXPECT_EQ(fetched.RefCount(), 2);  // SaveText and the host

  HostText path2 = Text("C:\\Music\\b.mp3\r\n");
  plugin().Call(&PluginExports::InSave, 0, path2.Get(), title.Get(), ext_.Get());
  EXPECT_EQ(fetched.View(), before) << "the host's text changed under it";
  EXPECT_EQ(fetched.RefCount(), 1) << "SaveText did not give up the shared record";

  HostText again = Var();
  plugin().Call(&PluginExports::OutSave, again.Var());
  EXPECT_NE(again.Get(), fetched.Get());
  EXPECT_EQ(Str(again.View()), before + "#EXTINF:0,A \r\nC:\\Music\\b.mp3\r\n");
}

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

TEST_F(StringExchangeTest, TheIgnoredTextOfPlayLitsInfoIsHeldOnlyForTheCall) {
  HostText ignored = Text("anything");
  plugin().Call(&PluginExports::PlayLitsInfo, 0, -5, 0, 0, ignored.Get());
  EXPECT_EQ(ignored.RefCount(), 1);
  EXPECT_EQ(Time(), -5);
}

TEST_F(StringExchangeTest, IdentityTextsAreFreshRecordsAndTheOldOneIsFreed) {
  HostText about = Var();
  plugin().Call(&PluginExports::About, about.Var());
  const void* first = host::BlockOf(about.Get());
  EXPECT_EQ(about.RefCount(), 1);
  plugin().Call(&PluginExports::About, about.Var());
  EXPECT_EQ(about.RefCount(), 1);
  EXPECT_NE(host::BlockOf(about.Get()), first);
  EXPECT_FALSE(memory().Owns(first));
}

TEST_F(StringExchangeTest, FetchedTextsStayReadableAfterTheLibraryIsUnloaded) {
  HostText line = Text("C:\\Music\\song.mp3");
  In(line.Get());
  HostText path = Var(), title = Var(), about = Var();
  plugin().Call(&PluginExports::Out_1, path.Var());
  plugin().Call(&PluginExports::Out_2, title.Var());
  plugin().Call(&PluginExports::About, about.Var());
  const std::string about_bytes = Str(about.View());
  Unload();
  // The unload gave up LineText and OutPath; the host's references remain.
  EXPECT_EQ(line.RefCount(), 2);
  EXPECT_EQ(path.View(), "C:\\Music\\song.mp3");
  EXPECT_EQ(title.View(), "song");
  EXPECT_EQ(title.RefCount(), 1);
  EXPECT_EQ(about.View(), about_bytes);
  EXPECT_TRUE(memory().Owns(host::BlockOf(title.Get())));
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

TEST(LoadUnloadTest, LoadingAndUnloadingAllocatesNothingFromTheSharedManager) {
  auto& memory = host::CountingMemory::Instance();
  auto manager = host::PublishedManager::Publish(host::CountingMemory::Functions());
  memory.ResetCounters();
  for (int i = 0; i < 3; ++i) {
    host::Plugin plugin(PluginPath(), manager);
  }
  EXPECT_EQ(memory.Requests(), 0);
  EXPECT_EQ(memory.Frees(), 0);
  EXPECT_EQ(memory.RefusedFrees(), 0);
}

}  // namespace
}  // namespace jek::wine_test
