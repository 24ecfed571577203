// SPDX-License-Identifier: MIT
// The references an export takes on its text arguments for the length of
// the call, proven instruction by instruction (traced_export.h): before it
// does anything else, each text argument's count goes up by one, in the order
// of the arguments, before any other watched count changes and before the
// manager is called; and the last change of each argument's count in the
// call is that reference given up, whether the export returns or raises its
// error. Each export with text arguments is traced in the calls where its
// holds matter: where it replaces a text it kept, and where it raises.
#include <string>
#include <vector>

#include "checker/checks.h"
#include "checker/traced_export.h"
#include "host/plugin_exports.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

// "from 2 to 3 at 0x6BC41234 (JEK_PL_M3U.dll+0x1234)"
std::string FromTo(const TraceEvent& e) {
  return "from " + std::to_string(e.before) + " to " + std::to_string(e.after) + " " +
         EventPlace(e);
}

std::string Change(const TraceEvent& e, const std::vector<WatchedRecord>& records) {
  return "changed the count of " + records[e.record].name + " " + FromTo(e);
}

// What came where argument `k`'s reference was due.
std::string InsteadOfHold(const TraceEvent* e, const std::vector<WatchedRecord>& records,
                          const TracedExport& traced) {
  if (e == nullptr) return traced.raised ? "raised its error" : "returned";
  if (e->kind == TraceEvent::Kind::kManagerCall) {
    return "called the check's manager (returning " + EventPlace(*e).substr(3) + ")";
  }
  return Change(*e, records);
}

// The holds of one traced call; records[0 .. arguments-1] are the export's
// text arguments in their order, the others records it may change.
void ExpectHolds(CheckContext& c, const std::string& label, const TracedExport& traced,
                 const std::vector<WatchedRecord>& records, std::size_t arguments) {
  if (!traced.whole) return;
  const std::vector<TraceEvent>& events = traced.trace.events;
  const std::string ending = traced.raised ? "raised its error" : "returned";
  for (std::size_t k = 0; k < arguments; ++k) {
    const TraceEvent* e = k < events.size() ? &events[k] : nullptr;
    const bool held = e != nullptr && e->kind == TraceEvent::Kind::kCountChange && e->record == k &&
                      e->after == e->before + 1;
    if (!c.Expect(Rule::X16, held,
                  label + " took no reference on " + records[k].name +
                      " before anything else: it " + InsteadOfHold(e, records, traced))) {
      return;
    }
  }
  for (std::size_t k = 0; k < arguments; ++k) {
    const TraceEvent* last = nullptr;
    for (const TraceEvent& e : events) {
      if (e.kind == TraceEvent::Kind::kCountChange && e.record == k) last = &e;
    }
    const bool given_up = last != &events[k] && last->after == last->before - 1;
    c.Expect(Rule::X16, given_up,
             label + " did not give up its reference on " + records[k].name + " before it " +
                 ending + ": the count last changed " +
                 (last == &events[k] ? "as the reference was taken, " : "") + FromTo(*last));
  }
}

}  // namespace

void CheckArgumentHolds(CheckContext& c) {
  const HostText ext = CheckContext::Text(".m3u");
  const HostText first = CheckContext::Text("C:\\Music\\a.mp3");
  const HostText next = CheckContext::Text("#EXTINF:215,Artist - Song");
  const HostText path = CheckContext::Text("C:\\Music\\b.mp3\r\n");
  const HostText path2 = CheckContext::Text("C:\\Music\\c.mp3\r\n");
  const HostText title = CheckContext::Text("B ");
  const HostText ignored = CheckContext::Text("anything");
  const host::Plugin plugin = c.Load();
  const PluginExports& x = plugin.Exports();
  const auto fn = [](auto pointer) { return reinterpret_cast<const void*>(pointer); };
  const auto slot = [](const HostText& t) { return host::StdcallSlot(t.Get()); };
  const auto trace = [&](const std::string& label, const void* function,
                         const std::vector<uint32_t>& words,
                         const std::vector<WatchedRecord>& records, std::size_t arguments) {
    const TracedExport traced = TraceExport(c, Rule::X16, label, function, words, records);
    ExpectHolds(c, label, traced, records, arguments);
    return traced.raised.has_value();
  };
  const WatchedRecord in_line{"the line (argument 2)", first.Get()};
  const WatchedRecord in_ext{"the extension (argument 3)", ext.Get()};

  trace("JEK_PL_In of a first line", fn(x.In), {0, slot(first), slot(ext), 1, 1}, {in_line, in_ext},
        2);
  // The next line takes the place of the first, which LineText gives up.
  trace("JEK_PL_In of the next line", fn(x.In), {0, slot(next), slot(ext), 1, 1},
        {{"the line (argument 2)", next.Get()}, in_ext, {"the line before", first.Get()}}, 2);
  plugin.Call(&PluginExports::Clear, 0);

  const std::vector<WatchedRecord> saved{{"the path (argument 2)", path.Get()},
                                         {"the title (argument 3)", title.Get()},
                                         {"the extension (argument 4)", ext.Get()}};
  trace("JEK_PL_InSave of a first entry", fn(x.InSave), {0, slot(path), slot(title), slot(ext)},
        saved, 3);
  trace(
      "JEK_PL_InSave of the next entry", fn(x.InSave), {0, slot(path2), slot(title), slot(ext)},
      {{"the path (argument 2)", path2.Get()}, saved[1], saved[2], {"the path before", path.Get()}},
      3);
  plugin.Call(&PluginExports::Clear, 0);
  trace("JEK_PL_PlayLitsInfo", fn(x.PlayLitsInfo), {0, 7, 0, 0, slot(ignored)},
        {{"the ignored text (argument 5)", ignored.Get()}}, 1);

  // Raising: a request of the manager fails inside the call. The same call
  // once untraced first, so that the trace steps an error path the runtime
  // has taken before.
  for (const bool traced : {false, true}) {
    CheckContext::Memory().FailRequest(1);
    if (!traced) {
      try {
        plugin.Call(&PluginExports::InSave, 0, path2.Get(), title.Get(), ext.Get());
      } catch (const host::PluginException&) {
      }
    } else {
      const bool raised = trace("JEK_PL_InSave with its first request of memory failed",
                                fn(x.InSave), {0, slot(path), slot(title), slot(ext)}, saved, 3);
      c.Expect(Rule::E7, raised,
               "JEK_PL_InSave with its first request of memory failed raised no error");
    }
    CheckContext::Memory().FailRequest(0);
    plugin.Call(&PluginExports::Clear, 0);
  }
}

}  // namespace jek::check
