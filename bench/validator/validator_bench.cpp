// SPDX-License-Identifier: MIT
// The validator's cost per call: the reading loop's three calls a line
// (JEK_PL_In of a path line, JEK_PL_Out_1, JEK_PL_Out_2) made straight on
// the exports of the DLL named, timed by the performance counter. Run once
// on the plug-in and once on the validator in its place; the difference of
// the two figures is what the validator adds to a call.
//
//   jek_validator_bench DLL [ROUNDS]     (default 1,000,000 rounds, best of 5)
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "bench/win32/bench_clock.h"
#include "host/host_text.h"
#include "host/plugin.h"
#include "host/published_manager.h"

namespace {

using jek::host::HostText;
using jek::host::PluginExports;

// Seconds for `rounds` lines: the three calls and the host's releases.
double TimeRounds(const PluginExports& exports, const jek::host::MemoryFunctions& memory,
                  long rounds) {
  HostText line(memory, "C:\\Music\\Artist\\01 Song.mp3");
  HostText ext(memory, ".m3u");
  HostText path(memory);
  HostText title(memory);
  jek::wine_bench::Stopwatch watch;
  for (long i = 0; i < rounds; ++i) {
    exports.In(0, line.Get(), ext.Get(), 1, 1);
    exports.Out_1(path.Var());
    exports.Out_2(title.Var());
  }
  return watch.Seconds();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: jek_validator_bench DLL [ROUNDS]\n");
    return 2;
  }
  const long rounds = argc == 3 ? std::wcstol(argv[2], nullptr, 10) : 1000000;
  if (rounds < 1) {
    std::fprintf(stderr, "jek_validator_bench: ROUNDS must be 1 or more\n");
    return 2;
  }
  try {
    const auto& memory = jek::host::SizeClassMemory();
    jek::host::Plugin plugin(std::wstring(argv[1]), jek::host::PublishedManager::Publish(memory));
    TimeRounds(plugin.Exports(), memory, rounds / 10 + 1);  // warm the caches and the heap
    double best = 0;
    for (int run = 0; run < 5; ++run) {
      const double seconds = TimeRounds(plugin.Exports(), memory, rounds);
      if (run == 0 || seconds < best) best = seconds;
    }
    std::printf("%.1f ns per call (%ld rounds of 3 calls, best of 5)\n",
                best * 1e9 / (3.0 * static_cast<double>(rounds)), rounds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "jek_validator_bench: %s\n", error.what());
    return 2;
  }
  return 0;
}
