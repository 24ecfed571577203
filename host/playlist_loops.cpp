// SPDX-License-Identifier: MIT
#include "host/playlist_loops.h"

#include <stdexcept>

#include "abi/shared_abi.h"
#include "host/plugin_error.h"
#include "host/plugin_guard.h"
#include "host/seh_guard.h"
#include "host/stdcall_call.h"

namespace jek::host {

namespace {

// One line's calls, made inside one guard: JEK_PL_In, JEK_PL_Out_1 and,
// when that gives a path, JEK_PL_Out_2, JEK_PL_Time and JEK_PL_Clear, each
// through the checking stub; then, when the plug-in's texts are checked, the
// probes of the path and the title it handed out, under the same guard. The body holds nothing that
// needs destroying, since a raise leaves its frame without running destructors, and throws nothing:
// it stops at the first call that broke the convention and names it.
struct LineCalls {
  const PluginExports* exports;
  uint32_t in_words[5];
  char** path;
  char** title;
  // Under PluginFaults::kThrow the texts handed out are probed at the end of
  // the body, inside its guard; `probing` names the export whose text is
  // being probed (null otherwise) and `unreadable` says that the probe found
  // a record that cannot be whole.
  bool probe;
  // Filled by the body:
  const void* current = nullptr;  // the export called last
  const void* broken = nullptr;   // the export whose call broke the convention
  StdcallOutcome outcome{};       // what that call gave (or the last call)
  bool entry = false;
  int32_t duration = 0;
  const void* probing = nullptr;
  char** probed = nullptr;
  bool unreadable = false;
};

// Inlined into the body, so that each call costs the stub and no more.
template <class R, class... A>
[[gnu::always_inline]] inline bool CallChecked(LineCalls& run, R(__stdcall* function)(A...),
                                               const uint32_t* words) noexcept {
  run.current = reinterpret_cast<const void*>(function);
  run.outcome = CallStdcall(reinterpret_cast<const void*>(function), words,
                            static_cast<uint32_t>(sizeof...(A)));
  if (run.outcome.stack_left == 0 && !run.outcome.registers_changed) return true;
  run.broken = reinterpret_cast<const void*>(function);
  return false;
}

void MakeLineCalls(LineCalls& run) noexcept {
  const PluginExports& e = *run.exports;
  if (!CallChecked(run, e.In, run.in_words)) return;
  const uint32_t path_word[1] = {StdcallSlot(run.path)};
  if (!CallChecked(run, e.Out_1, path_word)) return;
  if (*run.path == nullptr) return;
  const uint32_t title_word[1] = {StdcallSlot(run.title)};
  if (!CallChecked(run, e.Out_2, title_word)) return;
  if (!CallChecked(run, e.Time, title_word)) return;  // no argument: the words are not read
  run.duration = static_cast<int32_t>(run.outcome.eax);
  const uint32_t zero_word[1] = {0};
  if (!CallChecked(run, e.Clear, zero_word)) return;
  run.entry = true;
}

// Probes the text the export at `function` left in `var`; false when it
// cannot be whole (a record in unreadable memory faults instead).
bool ProbeHandedOut(LineCalls& run, const void* function, char** var) noexcept {
  run.probing = function;
  run.probed = var;
  if (!ProbeText(*var)) {
    run.unreadable = true;
    return false;
  }
  run.probing = nullptr;
  return true;
}

void LineCallsBody(void* context) noexcept {
  auto& run = *static_cast<LineCalls*>(context);
  MakeLineCalls(run);
  if (!run.probe || run.broken != nullptr) return;
  const PluginExports& e = *run.exports;
  if (ProbeHandedOut(run, reinterpret_cast<const void*>(e.Out_1), run.path) && run.entry) {
    ProbeHandedOut(run, reinterpret_cast<const void*>(e.Out_2), run.title);
  }
}

}  // namespace

PlaylistReader::PlaylistReader(const Plugin& plugin, std::string_view extension, ReadFlags flags)
    : plugin_(&plugin),
      flags_(flags),
      ext_(plugin.Memory(), extension),
      path_(plugin.Memory()),
      title_(plugin.Memory()),
      lines_(plugin.Memory()) {}

bool PlaylistReader::Feed(std::string_view line, int64_t number, FetchedEntry& entry) {
  const PluginExports& exports = plugin_->Exports();
  if (exports.In == nullptr) throw std::logic_error("the plug-in is not loaded");
  // The records of the entry before go back first: the plug-in's next texts
  // are then its own alone, and may be written over in place.
  path_.Reset();
  title_.Reset();
  LineCalls run{.exports = &exports,
                .in_words = {0, StdcallSlot(lines_.Hold(line)), StdcallSlot(ext_.Get()),
                             flags_.strip_ext, flags_.use_ext_inf},
                .path = path_.Var(),
                .title = title_.Var(),
                .probe = PluginGuard::ChecksHandedOut(*plugin_)};
  CaughtException caught;
  if (RunGuarded(&LineCallsBody, &run, PluginGuard::GuardedCode(*plugin_), &caught)) {
    if (run.probing != nullptr) PluginGuard::ThrowUnreadable(*plugin_, run.probing, run.probed);
    PluginGuard::ThrowCaught(*plugin_, run.current, caught);
  }
  if (run.broken != nullptr) ThrowIfConventionBroken(plugin_->NameOf(run.broken), run.outcome);
  if (run.unreadable) PluginGuard::ThrowUnreadable(*plugin_, run.probing, run.probed);
  if (!run.entry) return false;
  entry.line = number;
  entry.path = path_.View();
  entry.title = title_.View();
  entry.duration = run.duration;
  return true;
}

bool PlaylistReader::Feed(std::string_view line, int64_t number, Entry& entry) {
  FetchedEntry fetched;
  if (!Feed(line, number, fetched)) return false;
  entry.line = fetched.line;
  entry.path.assign(fetched.path);
  entry.title.assign(fetched.title);
  entry.duration = fetched.duration;
  // Given up now, as the entry is a copy.
  path_.Reset();
  title_.Reset();
  return true;
}

PlaylistWriter::PlaylistWriter(const Plugin& plugin, std::string_view extension)
    : plugin_(&plugin),
      ext_(plugin.Memory(), extension),
      text_(plugin.Memory()),
      paths_(plugin.Memory()),
      titles_(plugin.Memory()) {}

void PlaylistWriter::Add(std::string_view path, std::string_view title, int32_t duration) {
  plugin_->Call(&PluginExports::PlayLitsInfo, 0, duration, 0, 0, nullptr);
  line_.assign(path).append("\r\n");
  plugin_->Call(&PluginExports::InSave, 0, paths_.Hold(line_), titles_.Hold(title), ext_.Get());
}

void PlaylistWriter::Take(std::string& out) {
  plugin_->Call(&PluginExports::OutSave, text_.Var());
  out.append(text_.View());
  // Given up before the clear, so that the plug-in's text is its own alone
  // and the next entry is written into it in place.
  text_.Reset();
  plugin_->Call(&PluginExports::Clear, 0);
}

std::vector<Entry> ReadEntries(const Plugin& plugin, const std::vector<std::string_view>& lines,
                               std::string_view extension, ReadFlags flags,
                               const LineErrorSink& on_error) {
  PlaylistReader reader(plugin, extension, flags);
  std::vector<Entry> entries;
  Entry entry;
  int64_t number = 0;
  for (const std::string_view line : lines) {
    ++number;
    try {
      if (reader.Feed(line, number, entry)) entries.push_back(entry);
    } catch (const PluginException& error) {
      on_error(number, error.Message());
    }
  }
  return entries;
}

std::string WriteEntries(const Plugin& plugin, const std::vector<Entry>& entries,
                         std::string_view extension) {
  PlaylistWriter writer(plugin, extension);
  for (const Entry& entry : entries) writer.Add(entry);
  std::string text;
  writer.Take(text);
  return text;
}

}  // namespace jek::host
