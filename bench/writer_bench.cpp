// SPDX-License-Identifier: MIT
#include "bench/writer_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/bench_memory.h"
#include "bench/support/generated_playlist.h"
#include "bench/support/host_records.h"
#include "core/plugin_state.h"
#include "writer/playlist_writer.h"

namespace jek::bench {
namespace {

// Larger runs cycle through this many distinct entries, which keeps the
// records made up front to about 150 MB while the text written grows.
constexpr int64_t kDistinctEntries = 1'000'000;

// The host's texts for the writer, made once per number of distinct entries.
struct WriterInput {
  HostRecords paths, titles, ext;
  std::vector<int32_t> durations;
  std::size_t size() const noexcept { return durations.size(); }
};

const WriterInput& WriterInputFor(int64_t entries) {
  static std::map<int64_t, std::unique_ptr<WriterInput>> cache;
  const int64_t distinct = std::min(entries, kDistinctEntries);
  std::unique_ptr<WriterInput>& slot = cache[distinct];
  if (!slot) {
    auto input = std::make_unique<WriterInput>();
    const BenchMemory memory(Growth::kInPlace);
    for (int64_t i = 0; i < distinct; ++i) {
      const SaveEntry e = MakeSaveEntry(i);
      input->paths.Add(e.path);
      input->titles.Add(e.title);
      input->durations.push_back(e.duration);
    }
    input->ext.Add(".m3u");
    slot = std::move(input);
  }
  return *slot;
}

// The entry after k, cycling through `distinct` (no division per entry).
std::size_t Next(std::size_t k, std::size_t distinct) noexcept {
  return k + 1 == distinct ? 0 : k + 1;
}

// SetDuration and AppendEntry for each entry, as a host saving a playlist; the
// text is fetched once at the end. `state` is fresh, as after load. Kept out
// of line so that a profiler can select it.
[[gnu::noinline]] std::string_view WriteAsHost(PluginState& state, const WriterInput& input,
                                               int64_t entries, HostString* fetched) {
  const HostString ext = input.ext[0];
  const std::size_t distinct = input.size();
  for (std::size_t i = 0, k = 0; i < static_cast<std::size_t>(entries);
       ++i, k = Next(k, distinct)) {
    SetDuration(state, input.durations[k]);
    AppendEntry(state, input.paths[k], input.titles[k], ext);
  }
  FetchPlaylistText(state, fetched);
  return View(*fetched);
}

// The same text with std::string appends: the floor for any writer.
std::string WriteWithStrings(const WriterInput& input, int64_t entries) {
  const std::size_t distinct = input.size();
  std::string out = "#EXTM3U\r\n";
  for (std::size_t i = 0, k = 0; i < static_cast<std::size_t>(entries);
       ++i, k = Next(k, distinct)) {
    const std::string_view title = View(input.titles[k]);
    if (!title.empty() && title.back() == ' ') {
      char digits[12];
      auto* const end = std::to_chars(digits, digits + sizeof digits, input.durations[k]).ptr;
      out += "#EXTINF:";
      out.append(digits, end);
      out += ',';
      out += title;
      out += "\r\n";
    }
    out += View(input.paths[k]);
  }
  return out;
}

// Compares the plug-in's text with the floor's once per manager and size.
bool SameTextAsFloor(Growth growth, const WriterInput& input, int64_t entries) {
  static std::set<std::pair<Growth, int64_t>> checked;
  if (!checked.insert({growth, entries}).second) return true;
  const BenchMemory memory(growth);
  PluginState state;
  HostString fetched{};
  const bool same =
      WriteAsHost(state, input, entries, &fetched) == WriteWithStrings(input, entries);
  Release(&fetched);
  ReleaseStateTexts(state);
  return same;
}

void SetRates(benchmark::State& st, int64_t entries, int64_t bytes) {
  const auto total = entries * static_cast<int64_t>(st.iterations());
  st.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  st.SetBytesProcessed(bytes * static_cast<int64_t>(st.iterations()));
}

void WritePlugin(benchmark::State& st, Growth growth) {
  const int64_t entries = st.range(0);
  const WriterInput& input = WriterInputFor(entries);
  if (!SameTextAsFloor(growth, input, entries)) {
    st.SkipWithError("the writer's text differs from the std::string model");
    return;
  }
  const BenchMemory memory(growth);
  int64_t bytes = 0;
  for (auto _ : st) {
    PluginState state;
    HostString fetched{};
    bytes = static_cast<int64_t>(WriteAsHost(state, input, entries, &fetched).size());
    Release(&fetched);
    ReleaseStateTexts(state);
  }
  const BlockCounts blocks = memory.Calls();
  const auto runs = static_cast<double>(st.iterations());
  st.counters["resizes/run"] = static_cast<double>(blocks.resizes) / runs;
  st.counters["blocks/run"] = static_cast<double>(blocks.obtains) / runs;
  SetRates(st, entries, bytes);
}

void WriteFloor(benchmark::State& st) {
  const int64_t entries = st.range(0);
  const WriterInput& input = WriterInputFor(entries);
  int64_t bytes = 0;
  for (auto _ : st) {
    const std::string text = WriteWithStrings(input, entries);
    bytes = static_cast<int64_t>(text.size());
    benchmark::DoNotOptimize(text.data());
  }
  SetRates(st, entries, bytes);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("entries")
      ->Arg(100'000)
      ->Arg(1'000'000)
      ->Arg(10'000'000)
      ->Unit(benchmark::kMillisecond)
      ->MinWarmUpTime(0.1)  // at least one run first: the heap then has its size
      ->UseRealTime();
}

}  // namespace

void RegisterWriterBenchmarks() {
  Sizes(benchmark::RegisterBenchmark(
      "writer/plugin_realloc", [](benchmark::State& st) { WritePlugin(st, Growth::kInPlace); }));
  Sizes(benchmark::RegisterBenchmark(
      "writer/plugin_moving", [](benchmark::State& st) { WritePlugin(st, Growth::kMoving); }));
  Sizes(benchmark::RegisterBenchmark("writer/string_floor", &WriteFloor));
}

}  // namespace jek::bench
