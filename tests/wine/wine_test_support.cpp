// SPDX-License-Identifier: MIT
#include "tests/wine/wine_test_support.h"

#include "host/windows_api.h"
#include "util/module_file.h"
#include "util/text_codes.h"

namespace jek::wine_test {

// Loads the plug-in for a test under the tracking manager and balances the blocks after unloading.
// SetUp notes the live count that TearDown compares against; In, OutPath and OutTitle work only
// between SetUp and Unload or TearDown.
std::string PluginPath() {
  // In the ANSI code page, as the narrow path arguments of the host library
  // and of std::filesystem take it.
  std::wstring folder = util::ModuleFileName(nullptr);
  // Keeps the separator; without one, npos + 1 wraps to 0 and the folder becomes empty.
  folder.resize(folder.find_last_of(L"\\/") + 1);
  bool replaced = false;
  return util::WideToAnsiReplacing(folder, &replaced) + "JEK_PL_M3U.dll";
}

void CountingPluginTest::SetUp() {
  memory().ResetCounters();
  // Counted before ext_ is made, so TearDown must release ext_ too.
  live_at_start_ = memory().LiveBlocks();
  manager_ = host::PublishedManager::Publish(functions());
  plugin_.emplace(PluginPath(), manager_);
  ext_ = Text(".m3u");
}

void CountingPluginTest::TearDown() {
  // Unloaded before the counts are read, while the manager is still published.
  plugin_.reset();
  ext_.Reset();
  manager_.reset();
  EXPECT_EQ(memory().LiveBlocks(), live_at_start_) << "blocks left alive";
  EXPECT_EQ(memory().RogueFrees(), expected_refused_frees_)
      << "frees of blocks the manager never gave or had taken back";
}

void CountingPluginTest::In(char* line, uint32_t strip_ext, uint32_t use_ext_inf) const {
  plugin().Call(&host::PluginExports::In, 0, line, ext_.Get(), strip_ext, use_ext_inf);
}

std::string CountingPluginTest::OutPath() const {
  host::HostText out = Var();
  plugin().Call(&host::PluginExports::Out_1, out.Var());
  // Str copies the bytes before out gives up its record.
  return Str(out.View());
}

std::string CountingPluginTest::OutTitle() const {
  host::HostText out = Var();
  plugin().Call(&host::PluginExports::Out_2, out.Var());
  return Str(out.View());
}

}  // namespace jek::wine_test
