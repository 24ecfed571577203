// SPDX-License-Identifier: MIT
// Records the plug-in and host threads hold at once. The host keeps a line E
// and a path P that the plug-in stores as LineText and OutPath, a text S that
// it takes as SaveText and hands back through JEK_PL_OutSave, and the
// extension X. Another thread of the host may take and give up a reference to
// any of them at any moment, so every change the plug-in makes to their
// counts must be one bus-locked instruction: a load and a store, or an add
// without the lock, loses a change made between its read and its write.
// Rather than hoping for threads to meet there, the check runs each call of a
// cycle that passes the records in and fetches them instruction by
// instruction (traced_export.h) and names every change of their counts that
// is not one locked instruction; so the verdict is the same on one core as on
// many. After the cycle every count must be what its holders make it.
#include <string>
#include <vector>

#include "checker/checks.h"
#include "checker/locked_instruction.h"
#include "checker/traced_export.h"
#include "host/guarded_stdcall.h"
#include "host/plugin_exports.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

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
  const PluginExports& x = plugin.Exports();
  // After a cycle: E held by the host; P by the host, LineText, OutPath and
  // the fetched variable; S by the host, SavePath and the fetched variable
  // (SaveText, empty with the header written before, took S itself); X by
  // the host and ExtText.
  const Shared records[] = {{"the line", &line, 1},
                            {"the path", &path, 4},
                            {"the text", &saved, 3},
                            {"the extension", &ext, 2}};
  std::vector<WatchedRecord> watched;
  for (const Shared& r : records) watched.push_back({r.name, r.record->Get()});

  const auto fn = [](auto pointer) { return reinterpret_cast<const void*>(pointer); };
  const auto slot = [](auto value) { return host::StdcallSlot(value); };
  struct Step {
    const char* label;
    const void* function;
    std::vector<uint32_t> words;
  };
  const Step cycle[] = {
      {"JEK_PL_In of an info line", fn(x.In), {0, slot(line.Get()), slot(ext.Get()), 1, 1}},
      {"JEK_PL_In of a path line", fn(x.In), {0, slot(path.Get()), slot(ext.Get()), 1, 1}},
      {"JEK_PL_Out_1", fn(x.Out_1), {slot(fetched_path.Var())}},
      {"JEK_PL_Clear after reading", fn(x.Clear), {0}},
      {"JEK_PL_InSave",
       fn(x.InSave),
       {0, slot(saved.Get()), slot(empty_title.Get()), slot(ext.Get())}},
      {"JEK_PL_OutSave", fn(x.OutSave), {slot(fetched_save.Var())}},
      {"JEK_PL_Clear after writing", fn(x.Clear), {0}},
      {"JEK_PL_In of the path line again", fn(x.In), {0, slot(path.Get()), slot(ext.Get()), 1, 1}},
  };
  // The records are shared from the first cycle on: fetched, and kept by the
  // plug-in from one cycle to the next. A cycle of plain calls, then one
  // traced.
  plugin.Call(&PluginExports::InSave, 0, saved.Get(), empty_title.Get(), ext.Get());
  plugin.Call(&PluginExports::Clear, 0);
  for (const Step& s : cycle) {
    const std::vector<uint32_t>& words = s.words;
    host::StdcallOutcome outcome;
    host::CaughtException caught;
    if (host::CallStdcallGuarded(s.function, words.data(), static_cast<uint32_t>(words.size()),
                                 &outcome, &caught)) {
      const host::RaisedError error = host::TakeRaisedError(caught);
      c.Expect(Rule::E3, false,
               std::string(s.label) + " raised " + error.ClassName() + ": " + error.message);
      return;
    }
  }
  for (const Step& s : cycle) {
    const TracedExport traced = TraceExport(c, Rule::S8, s.label, s.function, s.words, watched);
    if (traced.raised) {
      c.Expect(Rule::E3, false,
               std::string(s.label) + " raised " + traced.raised->ClassName() + ": " +
                   traced.raised->message);
      return;
    }
    for (const TraceEvent& e : traced.trace.events) {
      if (e.kind != TraceEvent::Kind::kCountChange || e.locked) continue;
      c.Expect(Rule::S8, false,
               std::string(s.label) + " changed the count of " + watched[e.record].name + " from " +
                   std::to_string(e.before) + " to " + std::to_string(e.after) +
                   " without the bus lock: the instruction " + EventPlace(e) + ", bytes " +
                   ByteList(e.bytes, 4) + " ...");
    }
  }
  for (const Shared& r : records) {
    c.ExpectNumber(Rule::K1, r.record->RefCount(), r.holders,
                   std::string("holders of ") + r.name + " after two call cycles");
  }
}

}  // namespace jek::check
