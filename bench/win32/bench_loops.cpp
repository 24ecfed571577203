// SPDX-License-Identifier: MIT
#include "bench/win32/bench_loops.h"

#include <string>

#include "abi/shared_abi.h"
#include "bench/win32/bench_clock.h"
#include "bench/win32/keep_value.h"
#include "host/plugin_error.h"
#include "host/seh_guard.h"

namespace jek::wine_bench {
namespace {

using host::HostText;
using host::PluginExports;

// Runs body(context) inside one guard; a raise is thrown as PluginException.
void RunInOneGuard(void (*body)(void*), void* context) {
  // The C++ exception is thrown only after RunGuarded has returned, so it unwinds this function
  // and its callers and never passes through the guarded body.
  host::CaughtException caught;
  if (host::RunGuarded(body, context, abi::kErrorExceptionCode, &caught)) {
    throw host::PluginException(host::TakeRaisedError(caught));
  }
}

// What an unchecked loop works on. The output variables belong to the
// caller's frame, so that a raise, which leaves the loop's frame without
// running its destructors, loses nothing.
struct UncheckedRead {
  const PluginExports* exports;
  const ReaderRecords* records;
  ReadFlags flags;
  char** path;
  char** title;
  ReadOutcome outcome;
};

void ReadUncheckedBody(void* context) {
  auto& run = *static_cast<UncheckedRead*>(context);
  const PluginExports& e = *run.exports;
  // Fetched once, since every line is given the same extension record.
  char* const ext = run.records->ext.Get();
  int32_t duration_sum = 0;
  for (const HostText& line : run.records->lines) {
    e.In(0, line.Get(), ext, run.flags.strip_ext, run.flags.use_ext_inf);
    e.Out_1(run.path);
    // A line that gave no path skips Clear as well, so whatever the plug-in keeps from it is still
    // there when the next line is fed.
    if (*run.path == nullptr) continue;
    e.Out_2(run.title);
    duration_sum += e.Time();
    e.Clear(0);
    ++run.outcome.entries;
  }
  // The sum is handed over after the loop so that the durations count as used, as in ReadAsHost.
  KeepValue(duration_sum);
}

// Holds borrowed pointers only: `text` is the variable of a HostText in WriteUnchecked, which
// outlives the guarded loop and receives the finished playlist there.
struct UncheckedWrite {
  const PluginExports* exports;
  const WriterRecords* records;
  char** text;
};

void WriteUncheckedBody(void* context) {
  auto& run = *static_cast<UncheckedWrite*>(context);
  const PluginExports& e = *run.exports;
  const WriterRecords& records = *run.records;
  char* const ext = records.ext.Get();
  for (std::size_t i = 0; i < records.paths.size(); ++i) {
    // The duration goes in before the path and title of the same entry. The index runs over three
    // parallel vectors, which MakeWriterRecords fills to equal length.
    e.PlayLitsInfo(0, records.durations[i], 0, 0, nullptr);
    e.InSave(0, records.paths[i].Get(), records.titles[i].Get(), ext);
  }
  // Taken once, after the last entry: three entries make three PlayLitsInfo calls, three InSave
  // calls and one OutSave.
  e.OutSave(run.text);
}

}  // namespace

ReaderRecords MakeReaderRecords(const host::MemoryFunctions& memory,
                                const std::vector<std::string_view>& lines,
                                std::string_view extension) {
  ReaderRecords records{{}, HostText(memory, extension)};
  records.lines.reserve(lines.size());
  for (std::string_view line : lines) records.lines.emplace_back(memory, line);
  return records;
}

// Each line ends in one of three ways: it completes an entry, gives none, or raises. With five
// lines of which two complete an entry and one raises, the outcome is entries 2 and raised 1, and
// the other two lines are not counted.
ReadOutcome ReadAsHost(const host::Plugin& plugin, const std::vector<std::string_view>& lines,
                       std::string_view extension, ReadFlags flags) {
  host::PlaylistReader reader(plugin, extension, flags);
  host::FetchedEntry entry;
  ReadOutcome outcome;
  int32_t duration_sum = 0;
  int64_t number = 0;
  for (const std::string_view line : lines) {
    try {
      // The number is raised before Feed runs, so a line that raises still uses up its number and
      // later lines keep their true positions, counted from 1.
      if (!reader.Feed(line, ++number, entry)) continue;
    } catch (const host::PluginException&) {
      ++outcome.raised;
      continue;
    }
    duration_sum += entry.duration;
    ++outcome.entries;
  }
  KeepValue(duration_sum);
  return outcome;
}

WriterRecords MakeWriterRecords(const host::MemoryFunctions& memory,
                                const std::vector<Entry>& entries, std::string_view extension) {
  WriterRecords records{{}, {}, {}, HostText(memory, extension)};
  records.paths.reserve(entries.size());
  records.titles.reserve(entries.size());
  records.durations.reserve(entries.size());
  for (const Entry& entry : entries) {
    // The line end is added here because the direct loop passes these records to InSave as they
    // are: a five-byte path becomes a seven-byte record. WriteAsHost hands over the entries
    // without it.
    records.paths.emplace_back(memory, entry.path + "\r\n");
    records.titles.emplace_back(memory, entry.title);
    records.durations.push_back(entry.duration);
  }
  return records;
}

std::size_t WriteAsHost(const host::Plugin& plugin, const std::vector<Entry>& entries,
                        std::string_view extension) {
  host::PlaylistWriter writer(plugin, extension);
  for (const Entry& entry : entries) writer.Add(entry);
  std::string text;
  writer.Take(text);
  return text.size();
}

// The outcome is filled inside `run` and copied out only if the loop finishes. After a raise the
// guard helper throws instead, so `raised` stays 0 in any outcome returned.
ReadOutcome ReadUnchecked(const host::Plugin& plugin, const ReaderRecords& records,
                          ReadFlags flags) {
  const host::MemoryFunctions& memory = plugin.Memory();
  HostText path(memory), title(memory);
  UncheckedRead run{&plugin.Exports(), &records, flags, path.Var(), title.Var(), {}};
  RunInOneGuard(&ReadUncheckedBody, &run);
  return run.outcome;
}

std::size_t WriteUnchecked(const host::Plugin& plugin, const WriterRecords& records) {
  HostText text(plugin.Memory());
  UncheckedWrite run{&plugin.Exports(), &records, text.Var()};
  RunInOneGuard(&WriteUncheckedBody, &run);
  // The length must be read before Reset, because the view refers to the text that Reset lets go.
  const std::size_t length = text.View().size();
  text.Reset();
  plugin.Exports().Clear(0);
  return length;
}

// Only the loop lies between starting the clock and reading it. Set beside DirectCallSeconds for
// the same count, the difference is the cost of the guarded call: 0.30 s against 0.10 s for
// 1000000 calls would be 0.2 microseconds each.
double GuardedCallSeconds(const host::Plugin& plugin, int64_t calls) {
  int32_t sum = 0;
  const Stopwatch clock;
  for (int64_t i = 0; i < calls; ++i) sum += plugin.Call(&PluginExports::Time);
  const double seconds = clock.Seconds();
  KeepValue(sum);
  return seconds;
}

double DirectCallSeconds(const host::Plugin& plugin, int64_t calls) {
  // volatile: the call must happen every time, not be hoisted as a constant.
  int32_t(__stdcall* volatile time)() = plugin.Exports().Time;
  int32_t sum = 0;
  const Stopwatch clock;
  for (int64_t i = 0; i < calls; ++i) sum += time();
  const double seconds = clock.Seconds();
  KeepValue(sum);
  return seconds;
}

}  // namespace jek::wine_bench
