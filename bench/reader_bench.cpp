// SPDX-License-Identifier: MIT
#include "bench/reader_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "bench/support/bench_memory.h"
#include "bench/support/generated_playlist.h"
#include "bench/support/host_records.h"
#include "core/memory_manager.h"
#include "core/plugin_state.h"
#include "reader/line_reader.h"

namespace jek::bench {
namespace {

constexpr std::string_view kMarker = "#EXTINF:";

// A playlist with its lines as host records, made once per size.
struct ReaderInput {
  PlaylistFile file;
  HostRecords lines;
  HostRecords ext;
};

const ReaderInput& ReaderInputFor(int64_t entries) {
  static std::map<int64_t, std::unique_ptr<ReaderInput>> cache;
  std::unique_ptr<ReaderInput>& slot = cache[entries];
  if (!slot) {
    auto input = std::make_unique<ReaderInput>();
    input->file = MakePlaylistFile(entries);
    const BenchMemory memory(Growth::kInPlace);
    for (std::string_view line : input->file.lines) input->lines.Add(line);
    input->ext.Add(".m3u");
    slot = std::move(input);
  }
  return *slot;
}

void SetRates(benchmark::State& st, const ReaderInput& input, int64_t entries) {
  st.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
  st.SetBytesProcessed(static_cast<int64_t>(input.file.bytes.size()) * st.iterations());
}

// One call of ReadLine per line; after each, the path is fetched, and when there is
// one the title and the duration too, and the outputs are cleared. Gives the
// number of entries. Kept out of line so that a profiler can select it.
[[gnu::noinline]] int64_t ReadPlaylistAsHost(const ReaderInput& input) {
  const HostString ext = input.ext[0];
  PluginState state;
  HostString path{}, title{};
  int64_t entries = 0;
  for (HostString line : input.lines.all()) {
    ReadLine(state, line, ext, 1, 1);
    FetchPath(state, &path);
    if (!path) continue;
    FetchTitle(state, &title);
    benchmark::DoNotOptimize(CurrentDuration(state));
    ClearOutputs(state);
    ++entries;
  }
  Release(&path);
  Release(&title);
  ReleaseStateTexts(state);
  return entries;
}

// The blocks a pass asks for are counted in a pass of their own, under the
// counting manager; the timed passes go to the C heap straight, so that the
// count is no part of their time.
void ReadAsHost(benchmark::State& st) {
  const ReaderInput& input = ReaderInputFor(st.range(0));
  BlockCounts blocks;
  int64_t counted_entries = 0;
  {
    const BenchMemory memory(Growth::kInPlace);
    counted_entries = ReadPlaylistAsHost(input);
    blocks = memory.Calls();
  }
  const MemoryManager& previous = RoutedMemory();
  RouteMemory(PrivateHeapManager());
  int64_t entries = 0;
  for (auto _ : st) entries += ReadPlaylistAsHost(input);
  RouteMemory(previous);
  if (counted_entries != input.file.entries ||
      entries != input.file.entries * static_cast<int64_t>(st.iterations())) {
    st.SkipWithError("the reader did not yield one entry per path line");
  }
  st.counters["blocks/entry"] = static_cast<double>(blocks.obtains) /
                                static_cast<double>(counted_entries ? counted_entries : 1);
  SetRates(st, input, entries);
}

// The least any line-by-line reader does: split the file at its line feeds,
// find the first comma and colon of each "#EXTINF:" line and read the number.
void SplitWithMemchr(benchmark::State& st) {
  const ReaderInput& input = ReaderInputFor(st.range(0));
  const std::string_view bytes = input.file.bytes;
  int64_t entries = 0;
  for (auto _ : st) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    int64_t duration_sum = 0;
    while (p < end) {
      const auto* feed = static_cast<const char*>(std::memchr(p, '\n', end - p));
      const char* line_end = feed ? feed : end;
      const char* text_end = (line_end > p && line_end[-1] == '\r') ? line_end - 1 : line_end;
      const auto length = static_cast<std::size_t>(text_end - p);
      if (length >= kMarker.size() && std::memcmp(p, kMarker.data(), kMarker.size()) == 0) {
        const auto* comma = static_cast<const char*>(std::memchr(p, ',', length));
        const auto* colon = static_cast<const char*>(std::memchr(p, ':', length));
        int32_t duration = 0;
        if (comma && colon && colon < comma) std::from_chars(colon + 1, comma, duration);
        duration_sum += duration;
      } else if (length > 0 && *p != '#') {
        ++entries;
      }
      p = feed ? feed + 1 : end;
    }
    benchmark::DoNotOptimize(duration_sum);
  }
  SetRates(st, input, entries);
}

// Changes `record`'s count by `by` with the bus-locked add that every change
// of a count a host may share is.
void ChangeCount(HostString record, int32_t by) noexcept {
  std::atomic_ref<int32_t>(HeaderOf(record)->RefCount).fetch_add(by, std::memory_order_relaxed);
}

// What the interface's references cost alone: the locked count changes that
// the reader makes on records the host also holds, 7.5 an entry of this
// playlist, the same changes of the same records in the same order as
// reader/plugin, and nothing else (no split, no copy, no block). Per line:
// LineText takes the line and gives up the line before; an "#EXTINF:" line
// is followed by JEK_PL_Out_1 giving up the host's path of the entry before;
// a path line is taken by LineText and OutPath at once and given up by
// OutPath at the clear, taken by the host's path variable, which gives up
// the entry before's; its title, which the reader made and the host then
// holds too, is given up by OutTitle at the clear (the take of a title that
// the reader alone holds is a plain store: kept here as one).
[[gnu::noinline]] int64_t ChangeCountsAsReader(const ReaderInput& input, HostString title) {
  HostString last_line{}, last_path{};
  int64_t entries = 0;
  for (HostString line : input.lines.all()) {
    const std::string_view text = View(line);
    if (text.starts_with(kMarker)) {
      ChangeCount(line, 1);
      if (last_line) ChangeCount(last_line, -1);
      if (last_path) ChangeCount(last_path, -1);
      last_path = {};
    } else if (!text.empty() && text[0] != '#') {
      ChangeCount(line, 2);
      if (last_line) ChangeCount(last_line, -1);
      if (last_path) ChangeCount(last_path, -1);
      ChangeCount(line, 1);
      ChangeCount(line, -1);
      std::atomic_ref<int32_t>(HeaderOf(title)->RefCount).store(2, std::memory_order_relaxed);
      ChangeCount(title, -1);
      last_path = line;
      ++entries;
    } else {
      continue;
    }
    last_line = line;
  }
  if (last_line) ChangeCount(last_line, -1);
  if (last_path) ChangeCount(last_path, -1);
  return entries;
}

void ChangeCountsAlone(benchmark::State& st) {
  const ReaderInput& input = ReaderInputFor(st.range(0));
  HostRecords title;
  title.Add("Artist - Title ");
  int64_t entries = 0;
  for (auto _ : st) entries += ChangeCountsAsReader(input, title[0]);
  const bool counts_kept = std::all_of(input.lines.all().begin(), input.lines.all().end(),
                                       [](HostString line) { return RefCountOf(line) == 1; });
  if (!counts_kept) st.SkipWithError("a count did not come back to 1");
  SetRates(st, input, entries);
}

}  // namespace

void RegisterReaderBenchmarks() {
  for (auto [name, fn] :
       {std::pair{"reader/plugin", &ReadAsHost}, std::pair{"reader/memchr_floor", &SplitWithMemchr},
        std::pair{"reader/reference_changes", &ChangeCountsAlone}}) {
    benchmark::RegisterBenchmark(name, fn)
        ->ArgName("entries")
        ->Arg(10'000)
        ->Arg(100'000)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace jek::bench
