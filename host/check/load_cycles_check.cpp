// Load/unload cycles in this process. Each cycle loads the plug-in, reads and
// writes an entry, fetches texts, unloads, and only then reads the fetched
// texts. Neither the check's live blocks nor the process's heap, TLS indexes
// or handles may grow from the first cycles to the last.
#include <algorithm>
#include <cstdint>
#include <string>

#include "host/check/checks.h"
#include "host/check/process_memory.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

constexpr int kCycles = 300;
constexpr int kSampled = 30;  // cycles measured at the start and at the end
// Growth still taken for noise: heap bookkeeping settles in steps. A leak of
// one small block a cycle exceeds the slack over the cycles between the two
// samples; TLS indexes and handles are tables with a lowest free entry that
// any leak moves every cycle.
constexpr uint64_t kHeapSlackBytes = uint64_t{8} * 1024;
constexpr uint64_t kTableSlack = 4;

// The highest of each probe over a run of cycles.
void Keep(ProcessMemory& high, const ProcessMemory& p) noexcept {
  high.heap_in_use = std::max(high.heap_in_use, p.heap_in_use);
  high.next_tls_index = std::max(high.next_tls_index, p.next_tls_index);
  high.next_handle = std::max(high.next_handle, p.next_handle);
}

}  // namespace

void CheckLoadCycles(CheckContext& c) {
  const HostText ext = CheckContext::Text(".m3u");
  const HostText info = CheckContext::Text("#EXTINF:215,Artist - Song");
  const HostText line = CheckContext::Text("C:\\Music\\song.mp3");
  const HostText save_path = CheckContext::Text("C:\\Music\\song.mp3\r\n");
  const HostText save_title = CheckContext::Text("Artist - Song ");
  const int64_t baseline = CheckMemory::Instance().LiveBlocks();
  ProcessMemory first, last;
  std::string first_about;
  for (int i = 0; i < kCycles; ++i) {
    const std::string cycle = "cycle " + std::to_string(i + 1);
    HostText path = CheckContext::Var(), save = CheckContext::Var(), about = CheckContext::Var();
    {
      const host::Plugin plugin = c.Load();
      plugin.Call(&PluginExports::In, 0, info.Get(), ext.Get(), 1, 1);
      plugin.Call(&PluginExports::In, 0, line.Get(), ext.Get(), 1, 1);
      plugin.Call(&PluginExports::PlayLitsInfo, 0, 215, 0, 0, nullptr);
      plugin.Call(&PluginExports::InSave, 0, save_path.Get(), save_title.Get(), ext.Get());
      plugin.Call(&PluginExports::Out_1, path.Var());
      plugin.Call(&PluginExports::OutSave, save.Var());
      plugin.Call(&PluginExports::About, about.Var());
    }
    if (i == 0) first_about = about.View();
    const bool ok =
        c.ExpectText(path.View(), "C:\\Music\\song.mp3", cycle + ": the fetched path") &&
        c.ExpectText(save.View(),
                     "#EXTM3U\r\n#EXTINF:215,Artist - Song \r\nC:\\Music\\song.mp3\r\n",
                     cycle + ": the fetched playlist text") &&
        c.Expect(!first_about.empty() && about.View() == first_about,
                 cycle + ": the fetched about text") &&
        c.ExpectNumber(path.RefCount(), 2, cycle + ": holders of the fetched path (host, line)") &&
        c.ExpectNumber(save.RefCount(), 1, cycle + ": holders of the fetched playlist text") &&
        c.ExpectNumber(about.RefCount(), 1, cycle + ": holders of the fetched about text");
    path.Reset();
    save.Reset();
    about.Reset();
    if (!ok || !c.ExpectNumber(CheckMemory::Instance().LiveBlocks() - baseline, 0,
                               cycle + ": blocks left alive")) {
      return;
    }
    if (i < kSampled) Keep(first, MeasureProcessMemory());
    if (i >= kCycles - kSampled) Keep(last, MeasureProcessMemory());
  }
  c.Expect(GetModuleHandleW(c.PluginFile().wstring().c_str()) == nullptr,
           "the plug-in is still loaded after its last unload");
  c.Expect(last.heap_in_use <= first.heap_in_use + kHeapSlackBytes,
           "the process heap grew from " + std::to_string(first.heap_in_use) + " to " +
               std::to_string(last.heap_in_use) + " bytes in use");
  c.Expect(last.next_tls_index <= first.next_tls_index + kTableSlack,
           "TLS indexes leak: the next free went from " + std::to_string(first.next_tls_index) +
               " to " + std::to_string(last.next_tls_index));
  c.Expect(last.next_handle <= first.next_handle + 4 * kTableSlack,
           "handles leak: the next went from " + std::to_string(first.next_handle) + " to " +
               std::to_string(last.next_handle));
}

}  // namespace jek::check
