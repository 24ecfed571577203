// SPDX-License-Identifier: MIT
// Load/unload cycles in one host process. Each cycle loads the library, reads
// and writes an entry, fetches texts (Out_1, OutSave, About), unloads, and only
// then reads and releases the fetched texts. Neither the tracking manager's
// live blocks nor the process's memory may grow from cycle to cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

#include "checker/load_cycles.h"
#include "tests/wine_stress/figures.h"
#include "tests/wine_stress/plugin_session.h"
#include "tests/wine_stress/stress_options.h"

namespace jek::stress {
namespace {

using check::CycleGrowth;
using check::kCommittedSlackBytes;
using check::kHandleSlack;
using check::kHeapSlackBytes;
using check::kTlsSlack;
using check::ProcessMemory;
using check::RunCycles;
using host::PluginExports;

// One cycle; gives the fetched texts, read after the unload.
void Cycle(std::string* path, std::string* save, std::string* about) {
  host::HostText fetched_path = Text(""), fetched_save = Text(""), fetched_about = Text("");
  {
    Session s;
    s.In(s.Keep("#EXTINF:215,Artist - Song"));
    s.In(s.Keep("C:\\Music\\song.mp3"));
    s.PlayLitsInfo(215);
    s.InSave(s.Keep("C:\\Music\\song.mp3\r\n"), s.Keep("Artist - Song "));
    s.Plugin().Call(&PluginExports::Out_1, fetched_path.Var());
    s.Plugin().Call(&PluginExports::OutSave, fetched_save.Var());
    s.Plugin().Call(&PluginExports::About, fetched_about.Var());
  }
  EXPECT_EQ(fetched_path.RefCount(), 1) << "the host should be the last holder after unload";
  EXPECT_EQ(fetched_save.RefCount(), 1);
  EXPECT_EQ(fetched_about.RefCount(), 1);
  *path = fetched_path.View();
  *save = fetched_save.View();
  *about = fetched_about.View();
}

std::string Kib(uint64_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

TEST(LoadUnload, CyclesLeaveNothingBehind) {
  const int64_t cycles = Options().cycles;
  const BlockBalance balance;
  std::string first_about;

  const CycleGrowth growth = RunCycles(cycles, std::max<int64_t>(cycles / 10, 1), [&](int64_t i) {
    [&] {
      std::string path, save, about;
      Cycle(&path, &save, &about);
      ASSERT_EQ(path, "C:\\Music\\song.mp3") << "cycle " << i;
      ASSERT_EQ(save, "#EXTM3U\r\n#EXTINF:215,Artist - Song \r\nC:\\Music\\song.mp3\r\n")
          << "cycle " << i;
      if (i == 0) first_about = about;
      ASSERT_EQ(about, first_about) << "cycle " << i;
      ASSERT_FALSE(about.empty());
      ASSERT_EQ(Memory().LiveBlocks(), balance.Baseline()) << "blocks left alive after cycle " << i;
    }();
    return !::testing::Test::HasFatalFailure();
  });
  ASSERT_EQ(growth.cycles, cycles);
  balance.Expect();

  const ProcessMemory& a = growth.first;
  const ProcessMemory& b = growth.last;
  Figure("load/unload cycles " + std::to_string(cycles) + "; live blocks after each " +
         std::to_string(balance.Baseline()));
  Figure("committed private first decile " + Kib(a.committed_private) + ", last " +
         Kib(b.committed_private));
  Figure("heap in use first decile " + std::to_string(a.heap_in_use) + " bytes, last " +
         std::to_string(b.heap_in_use) + " bytes");
  Figure("next TLS index first decile " + std::to_string(a.next_tls_index) + ", last " +
         std::to_string(b.next_tls_index) + "; next handle " + std::to_string(a.next_handle) +
         ", last " + std::to_string(b.next_handle));
  EXPECT_LE(b.heap_in_use, a.heap_in_use + kHeapSlackBytes);
  EXPECT_LE(b.committed_private, a.committed_private + kCommittedSlackBytes);
  EXPECT_LE(b.next_tls_index, a.next_tls_index + kTlsSlack) << "TLS indexes leak";
  EXPECT_LE(b.next_handle, a.next_handle + kHandleSlack) << "handles leak";
}

// Threads that call the plug-in, have an error raised inside it, and end: the
// runtime's thread-local values of each (its exception globals) must go with
// the thread. One thread at a time, as the host calls one at a time.
TEST(LoadUnload, ThreadsEndingAfterAnErrorLeaveNothingBehind) {
  const int64_t threads = Options().cycles;
  const BlockBalance balance;
  CycleGrowth growth;
  {
    const Session s;
    const host::HostText bad = Text("#EXTINF:x,Title");
    growth = RunCycles(threads, std::max<int64_t>(threads / 10, 1), [&](int64_t) {
      Outcome outcome;
      std::thread([&] { outcome = Attempt([&] { s.In(bad.Get()); }); }).join();
      EXPECT_EQ(outcome, Raised("EConvertError", "'x' is not a valid integer value"));
      return outcome == Raised("EConvertError", "'x' is not a valid integer value");
    });
  }
  ASSERT_EQ(growth.cycles, threads);
  balance.Expect();
  const ProcessMemory& a = growth.first;
  const ProcessMemory& b = growth.last;
  Figure("threads ended after an error " + std::to_string(threads) + "; heap in use first decile " +
         std::to_string(a.heap_in_use) + " bytes, last " + std::to_string(b.heap_in_use) +
         " bytes; next TLS index " + std::to_string(a.next_tls_index) + ", last " +
         std::to_string(b.next_tls_index));
  EXPECT_LE(b.heap_in_use, a.heap_in_use + kHeapSlackBytes);
  EXPECT_LE(b.next_tls_index, a.next_tls_index + kTlsSlack) << "TLS indexes leak";
  EXPECT_LE(b.next_handle, a.next_handle + kHandleSlack) << "handles leak";
}

}  // namespace
}  // namespace jek::stress
