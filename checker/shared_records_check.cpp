// Records the plug-in and host threads hold at once. The host keeps a line E
// and a path P that the plug-in stores as LineText and OutPath, and a text S
// that it takes as SaveText and hands back through JEK_PL_OutSave. Host
// threads take and give up references to all three with bus-locked
// increments and decrements, as a host does, while one thread calls the
// plug-in in a cycle that passes the same records in and fetches them. Each
// cycle ends with the same holders, so when the threads are done every count
// must be exactly what those holders make it: a count the plug-in changes
// without a bus lock loses some of the host's changes.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "checker/checks.h"
#include "host/plugin_exports.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

constexpr int kThreads = 4;
constexpr int kRounds = 4000;  // of each host thread, over every record

struct Shared {
  const char* name;
  const HostText* record;
  int32_t holders;  // after each call cycle
};

}  // namespace

void CheckSharedRecords(CheckContext& c) {
  const HostText ext = CheckContext::Text(".m3u");
  const HostText line = CheckContext::Text("#EXTINF:215,Artist - Song");
  const HostText path = CheckContext::Text("C:\\Music\\song.mp3");
  const HostText saved = CheckContext::Text("C:\\Music\\kept.mp3\r\n");
  const HostText empty_title = CheckContext::Var();
  HostText fetched_path = CheckContext::Var(), fetched_save = CheckContext::Var();
  const host::Plugin plugin = c.Load();
  // After a cycle: E held by the host; P by the host, LineText, OutPath and
  // the fetched variable; S by the host, SavePath and the fetched variable
  // (SaveText, empty with the header written before, took S itself).
  const auto cycle = [&] {
    plugin.Call(&PluginExports::In, 0, line.Get(), ext.Get(), 1, 1);
    plugin.Call(&PluginExports::In, 0, path.Get(), ext.Get(), 1, 1);
    plugin.Call(&PluginExports::Out_1, fetched_path.Var());
    plugin.Call(&PluginExports::Clear, 0);
    plugin.Call(&PluginExports::InSave, 0, saved.Get(), empty_title.Get(), ext.Get());
    plugin.Call(&PluginExports::OutSave, fetched_save.Var());
    plugin.Call(&PluginExports::Clear, 0);
    plugin.Call(&PluginExports::In, 0, path.Get(), ext.Get(), 1, 1);
  };
  plugin.Call(&PluginExports::InSave, 0, saved.Get(), empty_title.Get(), ext.Get());
  plugin.Call(&PluginExports::Clear, 0);
  cycle();
  const Shared records[] = {
      {"the line", &line, 1}, {"the path", &path, 4}, {"the text", &saved, 3}};
  for (const Shared& r : records) {
    c.ExpectNumber(r.record->RefCount(), r.holders,
                   std::string("holders of ") + r.name + " before the threads");
  }
  if (!c.Failures().empty()) return;

  std::atomic<bool> go{false};
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        for (const Shared& r : records) {
          std::atomic_ref<int32_t> count(
              *static_cast<int32_t*>(const_cast<void*>(host::BlockOf(r.record->Get()))));
          count.fetch_add(1);
          count.fetch_sub(1);
        }
      }
      running.fetch_sub(1);
    });
  }
  go.store(true, std::memory_order_release);
  int64_t cycles = 0;
  while (running.load() > 0) {
    cycle();
    ++cycles;
  }
  for (std::thread& t : threads) t.join();
  for (const Shared& r : records) {
    c.ExpectNumber(r.record->RefCount(), r.holders,
                   std::string("holders of ") + r.name + " after " + std::to_string(kThreads) +
                       " host threads and " + std::to_string(cycles) + " call cycles");
  }
}

}  // namespace jek::check
