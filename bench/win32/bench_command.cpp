// SPDX-License-Identifier: MIT
#include "bench/win32/bench_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/counting_scope.h"
#include "bench/win32/bench_clock.h"
#include "bench/win32/bench_files.h"
#include "bench/win32/bench_loops.h"
#include "bench/win32/bench_managers.h"
#include "bench/win32/bench_probes.h"
#include "bench/win32/keep_value.h"
#include "bench/win32/line_split_floor.h"
#include "host/memory_functions.h"
#include "host/playlist_loops.h"
#include "host/published_manager.h"
#include "host/windows_api.h"
#include "tests/support/block_bounds.h"
#include "tests/support/tracking_functions.h"
#include "util/lines.h"

namespace jek::wine_bench {
namespace {

using host::ReadEntries;
using testing::BlockCounts;
using util::SplitLines;

// Calls of JEK_PL_Time for the cost of one call, and as many obtain-and-free
// pairs and locked increments for theirs.
constexpr int64_t kProbeCalls = 2'000'000;
// The size of the probe's blocks: about a line's record of the generated
// playlist (8 bytes in front of the text, 47 bytes of text with its NUL).
constexpr int32_t kProbeBlockSize = 56;
// The extension passed with every line and entry, whatever the file's name:
// the plug-in's own.
constexpr std::string_view kExtension = ".m3u";

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// One line of the report: the figure's name, then its value.
void Add(std::string& out, const char* name, const std::string& value) {
  // The padding puts the values in one column. With two spaces before and one after, head holds a
  // name of up to 28 characters; a longer one would be cut.
  char head[32];
  std::snprintf(head, sizeof head, "  %-15s ", name);
  out += head + value + "\n";
}

struct PassTimes {
  double fastest = 0;
  double median = 0;
};

// Runs `pass` once untimed, then `repeat` times timed.
template <class Pass>
PassTimes TimePasses(int repeat, const Pass& pass) {
  // The first pass pays the costs that come once, such as faulting in pages, and so keeps them out
  // of the timed ones.
  pass();
  std::vector<double> seconds;
  for (int i = 0; i < repeat; ++i) {
    // A new clock for each pass keeps the bookkeeping out: it is read before push_back can
    // allocate.
    const Stopwatch clock;
    pass();
    seconds.push_back(clock.Seconds());
  }
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  // An even count has no middle element, so 4 passes average sorted elements 1 and 2, while 5
  // passes take element 2. repeat must be at least 1, since an element is read here and by
  // front().
  const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
  return {seconds.front(), median};
}

// A plug-in loaded under `memory`, published for as long as it is loaded.
host::Plugin LoadUnder(const std::string& plugin_path, const host::MemoryFunctions& memory) {
  // The argument is evaluated first, so the manager is already published when the plug-in loads.
  return LoadPlugin(plugin_path, host::PublishedManager::Publish(memory));
}

// The rates of the fastest pass, and the median beside it.
void AddRates(std::string& out, const PassTimes& times, int64_t entries, std::size_t bytes,
              const char* bytes_note) {
  // An input without entries counts as one here, so that the divisions below stay defined.
  const double n = static_cast<double>(std::max<int64_t>(entries, 1));
  Add(out, "ms/pass",
      Fixed(times.fastest * 1e3, 3) + " fastest, " + Fixed(times.median * 1e3, 3) + " median");
  Add(out, "entries/s", Fixed(n / times.fastest, 0));
  const double rate = static_cast<double>(bytes) / times.fastest;
  Add(out, "bytes/s", Fixed(rate, 0) + " (" + Fixed(rate / 1e6, 1) + " MB/s, " + bytes_note + ")");
  Add(out, "ns/entry",
      Fixed(times.fastest * 1e9 / n, 1) + " (median " + Fixed(times.median * 1e9 / n, 1) + ")");
}

// The unchecked loop's time per entry, and what the host library's loop adds.
void AddUnchecked(std::string& out, const PassTimes& checked, const PassTimes& unchecked,
                  int64_t entries) {
  const double n = static_cast<double>(std::max<int64_t>(entries, 1));
  // What the loop adds is a difference of two fastest passes: 0.9 ms checked and 0.6 ms unchecked
  // over 1000 entries give 300 ns. The two are measured separately, so noise can make a small
  // difference negative.
  Add(out, "unchecked",
      Fixed(unchecked.fastest * 1e9 / n, 1) + " ns/entry (median " +
          Fixed(unchecked.median * 1e9 / n, 1) +
          ") with the exports called directly over records made before the pass; the host "
          "library's loop adds " +
          Fixed((checked.fastest - unchecked.fastest) * 1e9 / n, 1) +
          " ns/entry (its records, the guards and the checks of the calls)");
}

// The SSE2 line split of the same bytes per entry, and the reader's time
// (checked) over it.
void AddFloor(std::string& out, const PassTimes& reader, const PassTimes& floor,
              const PassTimes& memchr_floor, int64_t entries) {
  const double n = static_cast<double>(std::max<int64_t>(entries, 1));
  // The ratio sets fastest against fastest; the entry count cancels out of it.
  Add(out, "floor",
      Fixed(floor.fastest * 1e9 / n, 1) + " ns/entry (median " + Fixed(floor.median * 1e9 / n, 1) +
          ") for an SSE2 line split of the same bytes; the reader takes " +
          Fixed(reader.fastest / floor.fastest, 2) + " times that");
  Add(out, "memchr floor",
      Fixed(memchr_floor.fastest * 1e9 / n, 1) +
          " ns/entry for the same split with the C library's memchr (Wine's msvcrt)");
}

// "after one untimed" pass count for the report's first line.
std::string PassesText(int repeat) {
  return std::to_string(repeat) + (repeat == 1 ? " pass" : " passes") + " after one untimed\n";
}

std::string PerEntry(int64_t count, int64_t entries) {
  return Fixed(static_cast<double>(count) / static_cast<double>(std::max<int64_t>(entries, 1)), 2);
}

// The counted blocks against their bound (tests/support/block_bounds.h): the
// requests (obtains and resizes) at most `most`, and no more blocks freed than
// the pass obtained. `what` says what the bound is made of.
struct Verdict {
  bool met = false;
  std::string text;
};

Verdict Judge(const BlockCounts& blocks, int64_t most, const std::string& what) {
  const int64_t requests = blocks.obtains + blocks.resizes;
  const bool met = requests <= most && blocks.frees <= blocks.obtains;
  return {met, std::string(met ? "met" : "EXCEEDED") + ": " + std::to_string(requests) +
                   " requests, at most " + std::to_string(most) + " (" + what + "); " +
                   std::to_string(blocks.frees) + " freed, at most the " +
                   std::to_string(blocks.obtains) + " obtained"};
}

// Entries whose title may come from an "#EXTINF:" line: no more than there are
// lines that hold the marker, each title waiting for the next path (README.md,
// "how titles and paths are paired"). Counting every such line as one makes
// the bound the largest the entries can have.
int64_t InfoEntriesAtMost(const std::vector<std::string_view>& lines, int64_t entries,
                          const ReadFlags& flags) {
  if (flags.use_ext_inf == 0) return 0;
  const auto marked = std::count_if(lines.begin(), lines.end(), [](std::string_view line) {
    return line.find("#EXTINF:") != std::string_view::npos;
  });
  return std::min<int64_t>(marked, entries);
}

int BenchRead(const std::string& plugin_path, const BenchOptions& options, const std::string& file,
              const std::string& bytes) {
  const std::vector<std::string_view> lines = SplitLines(bytes);
  const std::string_view ext = kExtension;
  const ReadFlags flags{options.strip_ext, options.use_ext_inf};
  ReadOutcome outcome;
  PassTimes times, unchecked;
  double guarded = 0, direct = 0;
  {
    const host::MemoryFunctions& memory = ManagerFunctions(options.manager);
    const host::Plugin plugin = LoadUnder(plugin_path, memory);
    const ReaderRecords records = MakeReaderRecords(memory, lines, ext);
    times = TimePasses(options.repeat, [&] { outcome = ReadAsHost(plugin, lines, ext, flags); });
    // Only when no line raises: a raise would end an unchecked pass.
    if (outcome.raised == 0) {
      unchecked = TimePasses(options.repeat, [&] { ReadUnchecked(plugin, records, flags); });
    }
    guarded = GuardedCallSeconds(plugin, kProbeCalls);
    direct = DirectCallSeconds(plugin, kProbeCalls);
  }
  const double pair =
      ManagerPairSeconds(ManagerFunctions(options.manager), kProbeBlockSize, kProbeCalls);
  const double locked = LockedIncrementSeconds(kProbeCalls);
  FloorOutcome floor_outcome;
  const PassTimes floor =
      TimePasses(options.repeat, [&] { floor_outcome = SplitLinesSse2(bytes); });
  KeepValue(floor_outcome.duration_sum);
  const PassTimes memchr_floor =
      TimePasses(options.repeat, [&] { floor_outcome = SplitLinesMemchr(bytes); });
  KeepValue(floor_outcome.duration_sum);
  // The plug-in's blocks: a pass over records made before it, so that the
  // host's own line records are not counted. A raise would end that pass;
  // then the host library's loop is counted, its records with it.
  BlockCounts blocks;
  {
    const bench::CountingScope counting(bench::Growth::kInPlace);
    const host::Plugin plugin = LoadUnder(plugin_path, testing::TrackingFunctions());
    const ReaderRecords records = MakeReaderRecords(testing::TrackingFunctions(), lines, ext);
    const BlockCounts before = counting.Calls();
    if (outcome.raised == 0) {
      ReadUnchecked(plugin, records, flags);
    } else {
      ReadAsHost(plugin, lines, ext, flags);
    }
    blocks = counting.Calls() - before;
  }
  const int64_t entries = outcome.entries;
  const auto line_count = static_cast<int64_t>(lines.size());
  std::string out = "jek_wine_bench: reading " + file + ", " + PassesText(options.repeat);
  Add(out, "input",
      std::to_string(bytes.size()) + " bytes, " + std::to_string(line_count) + " lines, " +
          std::to_string(entries) + " entries");
  Add(out, "manager", ManagerName(options.manager));
  Add(out, "calls/entry",
      PerEntry(2 * line_count + 3 * entries, entries) +
          " (In and Out_1 per line; Out_2, Time and Clear per entry)");
  AddRates(out, times, entries, bytes.size(), "of the file");
  if (outcome.raised == 0) AddUnchecked(out, times, unchecked, entries);
  AddFloor(out, times, floor, memchr_floor, entries);
  Add(out, "blocks/entry",
      PerEntry(blocks.obtains, entries) + " obtained, " + PerEntry(blocks.resizes, entries) +
          " resized, " + PerEntry(blocks.frees, entries) +
          " freed (the counting manager, one pass" +
          (outcome.raised == 0 ? std::string(")") : ", the host's line records included)"));
  const auto probes = static_cast<double>(kProbeCalls);
  Add(out, "ns/call",
      Fixed(guarded * 1e9 / probes, 1) + " guarded and checked, " +
          Fixed(direct * 1e9 / probes, 1) + " direct (JEK_PL_Time)");
  const double pair_ns = pair * 1e9 / probes;
  Add(out, "ns/pair",
      Fixed(pair_ns, 1) + " an obtain and free of " + std::to_string(kProbeBlockSize) +
          " bytes through the manager's functions; " + Fixed(locked * 1e9 / probes, 2) +
          " a locked increment");
  if (entries > 0) {
    const auto n = static_cast<double>(entries);
    const double calls = static_cast<double>(2 * line_count + 3 * entries) / n;
    const double called = calls * direct * 1e9 / probes;
    const double checking = calls * (guarded - direct) * 1e9 / probes;
    const double managed = static_cast<double>(blocks.obtains) / n * pair_ns;
    const double total = times.fastest * 1e9 / n;
    Add(out, "parts/entry",
        Fixed(called, 1) + " ns calling the exports, " + Fixed(checking, 1) +
            " the host's guard and check (at most: the reader's calls of a line share one "
            "guard), " +
            Fixed(managed, 1) + " the manager (its blocks at the probe's cost), " +
            Fixed(total - called - checking - managed, 1) + " the rest, of " + Fixed(total, 1));
  }
  if (outcome.raised != 0) {
    Add(out, "raised", std::to_string(outcome.raised) + " lines (In)");
    Add(out, "bound", "not judged: the host's line records are among the blocks counted");
    WriteOut(out);
    return kExitSomeRaised;
  }
  const int64_t info = InfoEntriesAtMost(lines, entries, flags);
  const Verdict verdict =
      Judge(blocks, testing::MostReaderRequests(info, entries - info),
            std::to_string(testing::kMostRequestsPerInfoEntry) + " for each of " +
                std::to_string(info) + " entries with an #EXTINF: title, " +
                std::to_string(testing::kMostRequestsPerDerivedEntry) + " for each of " +
                std::to_string(entries - info) + " with a derived one");
  Add(out, "bound", verdict.text);
  WriteOut(out);
  return verdict.met ? kExitOk : kExitOverBound;
}

int BenchWrite(const std::string& plugin_path, const BenchOptions& options, const std::string& file,
               const std::string& bytes) {
  const ReadFlags flags{options.strip_ext, options.use_ext_inf};
  int64_t raised = 0;
  std::vector<Entry> entries;
  std::size_t text_length = 0;
  PassTimes times, unchecked;
  {
    const host::MemoryFunctions& memory = ManagerFunctions(options.manager);
    const host::Plugin plugin = LoadUnder(plugin_path, memory);
    // The entries a host would save: those the plug-in reads from the file.
    entries = ReadEntries(plugin, SplitLines(bytes), kExtension, flags,
                          [&](int, const std::string&) { ++raised; });
    const WriterRecords records = MakeWriterRecords(memory, entries, kExtension);
    times =
        TimePasses(options.repeat, [&] { text_length = WriteAsHost(plugin, entries, kExtension); });
    unchecked = TimePasses(options.repeat, [&] { WriteUnchecked(plugin, records); });
  }
  // The plug-in's blocks: a pass over records made before it.
  BlockCounts blocks;
  {
    const bench::CountingScope counting(bench::Growth::kInPlace);
    const host::Plugin plugin = LoadUnder(plugin_path, testing::TrackingFunctions());
    const WriterRecords records =
        MakeWriterRecords(testing::TrackingFunctions(), entries, kExtension);
    const BlockCounts before = counting.Calls();
    WriteUnchecked(plugin, records);
    blocks = counting.Calls() - before;
  }
  const auto count = static_cast<int64_t>(entries.size());
  std::string out =
      "jek_wine_bench: writing the entries of " + file + ", " + PassesText(options.repeat);
  Add(out, "manager", ManagerName(options.manager));
  Add(out, "output",
      std::to_string(text_length) + " bytes of text a pass, " + std::to_string(count) + " entries");
  Add(out, "calls/entry", "2.00 (PlayLitsInfo and InSave; OutSave and Clear once a pass)");
  AddRates(out, times, count, text_length, "of the text");
  AddUnchecked(out, times, unchecked, count);
  Add(out, "blocks/pass",
      std::to_string(blocks.obtains) + " obtained, " + std::to_string(blocks.resizes) +
          " resized, " + std::to_string(blocks.frees) + " freed (the counting manager, one pass)");
  const Verdict verdict =
      Judge(blocks, testing::MostWriterRequests(static_cast<int64_t>(text_length)),
            "the text's block and a resize each time it doubles, for " +
                std::to_string(text_length) + " bytes");
  Add(out, "bound", verdict.text);
  if (raised != 0) Add(out, "raised", std::to_string(raised) + " lines while reading (In)");
  WriteOut(out);
  if (!verdict.met) return kExitOverBound;
  return raised != 0 ? kExitSomeRaised : kExitOk;
}

}  // namespace

int RunBench(const BenchOptions& options) {
  const std::string& plugin_path = options.plugin;
  const std::string& file = options.playlist;
  // Read once, before a clock starts, so no figure includes file access. The line views made later
  // point into these bytes, which must therefore live until the benchmark returns.
  const std::string bytes = ReadWholeFile(file);
  return options.write ? BenchWrite(plugin_path, options, file, bytes)
                       : BenchRead(plugin_path, options, file, bytes);
}

}  // namespace jek::wine_bench
