#include "bench/reader_bench.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "bench/support/bench_memory.h"
#include "bench/support/generated_playlist.h"
#include "bench/support/host_records.h"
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

void ReadAsHost(benchmark::State& st) {
  const ReaderInput& input = ReaderInputFor(st.range(0));
  const BenchMemory memory(Growth::kInPlace);
  int64_t entries = 0;
  for (auto _ : st) entries += ReadPlaylistAsHost(input);
  if (entries != input.file.entries * static_cast<int64_t>(st.iterations())) {
    st.SkipWithError("the reader did not yield one entry per path line");
  }
  const BlockCounts blocks = memory.Calls();
  st.counters["blocks/entry"] =
      static_cast<double>(blocks.obtains) / static_cast<double>(entries ? entries : 1);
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

}  // namespace

void RegisterReaderBenchmarks() {
  for (auto [name, fn] : {std::pair{"reader/plugin", &ReadAsHost},
                          std::pair{"reader/memchr_floor", &SplitWithMemchr}}) {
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
