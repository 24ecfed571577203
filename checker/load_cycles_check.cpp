// SPDX-License-Identifier: MIT
// Load/unload cycles in this process. Each cycle loads the plug-in, reads and
// writes an entry, fetches texts, unloads, and only then reads the fetched
// texts. Neither the check's live blocks nor the process's heap, committed
// memory, TLS indexes or handles may grow from the first cycles to the last.
#include <cstdint>
#include <string>

#include "checker/checks.h"
#include "checker/load_cycles.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

constexpr int64_t kCycles = 300;
constexpr int64_t kSampled = 30;  // cycles measured at the start and at the end

}  // namespace

void CheckLoadCycles(CheckContext& c) {
  const HostText ext = CheckContext::Text(".m3u");
  const HostText info = CheckContext::Text("#EXTINF:215,Artist - Song");
  const HostText line = CheckContext::Text("C:\\Music\\song.mp3");
  const HostText save_path = CheckContext::Text("C:\\Music\\song.mp3\r\n");
  const HostText save_title = CheckContext::Text("Artist - Song ");
  const int64_t baseline = CheckMemory::Instance().LiveBlocks();
  std::string first_about;
  const CycleGrowth growth = RunCycles(kCycles, kSampled, [&](int64_t i) {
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
        c.ExpectText(Rule::S12, path.View(), "C:\\Music\\song.mp3", cycle + ": the fetched path") &&
        c.ExpectText(Rule::S12, save.View(),
                     "#EXTM3U\r\n#EXTINF:215,Artist - Song \r\nC:\\Music\\song.mp3\r\n",
                     cycle + ": the fetched playlist text") &&
        c.Expect(Rule::S12, !first_about.empty() && about.View() == first_about,
                 cycle + ": the fetched about text") &&
        c.ExpectNumber(Rule::K12, path.RefCount(), 2,
                       cycle + ": holders of the fetched path (host, line)") &&
        c.ExpectNumber(Rule::K12, save.RefCount(), 1,
                       cycle + ": holders of the fetched playlist text") &&
        c.ExpectNumber(Rule::K12, about.RefCount(), 1,
                       cycle + ": holders of the fetched about text");
    path.Reset();
    save.Reset();
    about.Reset();
    return ok && c.ExpectNumber(Rule::K12, CheckMemory::Instance().LiveBlocks() - baseline, 0,
                                cycle + ": blocks left alive");
  });
  if (growth.cycles < kCycles) return;
  c.Expect(Rule::L5, GetModuleHandleW(c.PluginFile().wstring().c_str()) == nullptr,
           "the plug-in is still loaded after its last unload");
  for (const std::string& grown : GrowthBeyondSlack(growth)) c.Expect(Rule::L5, false, grown);
}

}  // namespace jek::check
