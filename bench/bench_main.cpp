// SPDX-License-Identifier: MIT
// Runs the reader and writer benchmarks, then prints each against its floor.
//
// The C heap is put in one of two fixed modes first, since glibc's default
// moves its mmap threshold as blocks come and go, so that whether a run pays
// for fresh pages would depend on what ran before it:
//   warm (default)  every block comes from the heap, which is never trimmed:
//                   after the warm-up nothing is faulted in again, and the
//                   figures are those of the code and its copying;
//   --cold_heap     every block above 128 KiB is mapped afresh and returned
//                   at its free, as in a process that saves one playlist.
#include <malloc.h>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

#include "bench/reader_bench.h"
#include "bench/support/ratio_reporter.h"
#include "bench/writer_bench.h"

namespace {

constexpr const char* kColdHeapFlag = "--cold_heap";

// Removes kColdHeapFlag from the arguments; true when it was there.
bool TakeColdHeapFlag(int& argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], kColdHeapFlag) == 0) {
      found = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return found;
}

void FixHeapMode(bool cold) {
  if (cold) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  } else {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool cold = TakeColdHeapFlag(argc, argv);
  FixHeapMode(cold);
  jek::bench::RegisterReaderBenchmarks();
  jek::bench::RegisterWriterBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("heap", cold ? "cold (mapped afresh above 128 KiB)" : "warm");
  jek::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(std::cout);
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    std::cout << "\nPeak resident memory of this run: " << usage.ru_maxrss / 1024 << " MiB\n";
  }
  benchmark::Shutdown();
  return 0;
}
