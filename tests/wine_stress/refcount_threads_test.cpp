// SPDX-License-Identifier: MIT
// Reference counts of records that the plug-in and host threads hold at once.
//
// The host keeps four records: a line E and a path P that the plug-in stores
// as LineText and OutPath, a text S that it takes as SavePath and SaveText and
// hands back through OutSave, and a path Q that it stores as SavePath. Host
// threads take and give up references to all four with atomic increments and
// decrements, as a host does, while one thread calls the plug-in one call at a
// time in a cycle that takes and gives up references to the same records. Every
// cycle ends with the same holders, so once the threads are done each count
// must be exactly what those holders make it, and after unload every block
// must have been freed exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine_stress/figures.h"
#include "tests/wine_stress/plugin_session.h"
#include "tests/wine_stress/stress_options.h"

namespace jek::stress {
namespace {

using host::PluginExports;

constexpr const char* kLine = "#EXTINF:215,Artist - Song";
constexpr const char* kPath = "C:\\Music\\song.mp3";
constexpr const char* kSaved = "C:\\Music\\kept.mp3\r\n";
constexpr const char* kNext = "C:\\Music\\next.mp3\r\n";

// The host's own records and the variables it fetches into.
struct HostSide {
  host::HostText line = Text(kLine);
  host::HostText path = Text(kPath);
  host::HostText saved = Text(kSaved);
  host::HostText next = Text(kNext);
  host::HostText empty_title = Text("");
  host::HostText title = Text("Next ");
  host::HostText fetched_path = Text("");
  host::HostText fetched_save = Text("");
};

// One cycle of the calling thread. Afterwards LineText and OutPath hold P,
// SavePath holds Q, SaveText a copy of its own, and the host's variables P
// and S: P has 4 holders, S 2, E 1, Q 2.
void CallCycle(const Session& s, HostSide& h) {
  s.In(h.line.Get());  // LineText := E
  s.In(h.path.Get());  // LineText := P, OutPath := P
  s.Plugin().Call(&PluginExports::Out_1, h.fetched_path.Var());
  s.Clear();  // OutPath, OutTitle and SaveText let go
  // SaveText is empty and the header is written already: it takes S itself.
  s.InSave(h.saved.Get(), h.empty_title.Get());
  s.Plugin().Call(&PluginExports::OutSave, h.fetched_save.Var());
  // SaveText is shared with the host now: copied before it grows.
  s.InSave(h.next.Get(), h.title.Get());
  s.In(h.path.Get());  // OutPath := P again
}

struct Expected {
  const char* name;
  const host::HostText* record;
  const char* bytes;
  int32_t holders;
};

// A host thread: `rounds` times, and on until the calling thread has ended a
// call cycle, two references taken and given up on each record, reading the
// record's bytes while it holds them. However the threads are scheduled, on
// one core or many, none of them is done before a call cycle has run.
void HostThread(const std::vector<Expected>& records, int64_t rounds, const std::atomic<bool>& go,
                const std::atomic<int64_t>& cycles, std::atomic<int64_t>& torn) {
  while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
  for (int64_t r = 0; r < rounds || cycles.load(std::memory_order_acquire) == 0; ++r) {
    for (const Expected& e : records) {
      std::atomic_ref<int32_t> count(
          *reinterpret_cast<int32_t*>(const_cast<void*>(host::BlockOf(e.record->Get()))));
      count.fetch_add(1);
      count.fetch_add(1);
      if (e.record->View() != e.bytes) torn.fetch_add(1);
      count.fetch_sub(1);
      count.fetch_sub(1);
    }
  }
}

TEST(RefCountThreads, CountsStayExact) {
  const StressOptions& o = Options();
  const BlockBalance balance;
  {
    HostSide h;
    const std::vector<Expected> records = {{"E (line)", &h.line, kLine, 1},
                                           {"P (path)", &h.path, kPath, 4},
                                           {"S (saved)", &h.saved, kSaved, 2},
                                           {"Q (next)", &h.next, kNext, 2}};
    std::atomic<int64_t> cycles{0};
    {
      Session s;
      // The first entry writes the header; every later one goes in as it is.
      s.InSave(h.next.Get(), h.title.Get());
      CallCycle(s, h);
      for (const Expected& e : records) {
        ASSERT_EQ(host::RefCountOf(e.record->Get()), e.holders) << e.name << " before the threads";
      }

      std::atomic<bool> go{false};
      std::atomic<int64_t> torn{0};
      std::atomic<int32_t> running{o.threads};
      std::vector<std::thread> threads;
      threads.reserve(static_cast<std::size_t>(o.threads));
      for (int32_t t = 0; t < o.threads; ++t) {
        threads.emplace_back([&] {
          HostThread(records, o.rounds, go, cycles, torn);
          running.fetch_sub(1);
        });
      }
      go.store(true, std::memory_order_release);
      // The host threads wait for a cycle to end: at least one runs.
      while (running.load() > 0) {
        CallCycle(s, h);
        cycles.fetch_add(1, std::memory_order_release);
      }
      for (std::thread& t : threads) t.join();

      EXPECT_EQ(torn.load(), 0) << "a shared record was changed in place";
      for (const Expected& e : records) {
        EXPECT_EQ(host::RefCountOf(e.record->Get()), e.holders) << e.name << " after the threads";
      }
      const Observed seen = s.Observe();
      EXPECT_EQ(seen.path_record, h.path.Get());
      // Clear left Duration at -1 for the entry written after it.
      EXPECT_EQ(seen.save, std::string(kSaved) + "#EXTINF:-1,Next \r\n" + kNext);
    }
    // Unloaded: the plug-in gave up exactly its own references.
    EXPECT_EQ(h.line.RefCount(), 1);
    EXPECT_EQ(h.path.RefCount(), 2);  // the host and its fetched copy
    EXPECT_EQ(h.saved.RefCount(), 2);
    EXPECT_EQ(h.next.RefCount(), 1);
    Figure("reference counts: " + std::to_string(o.threads) + " host threads x " +
           std::to_string(o.rounds) + " rounds against " + std::to_string(cycles.load()) +
           " plug-in call cycles (8 calls each)");
  }
  balance.Expect();
}

}  // namespace
}  // namespace jek::stress
