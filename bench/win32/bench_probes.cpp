// SPDX-License-Identifier: MIT
#include "bench/win32/bench_probes.h"

#include <atomic>
#include <new>

#include "bench/win32/bench_clock.h"
#include "bench/win32/keep_value.h"

namespace jek::wine_bench {

// Both probes time a bare loop with a Stopwatch and return the total, loop overhead included, so
// one operation's cost is that total divided by the count.
double ManagerPairSeconds(const host::MemoryFunctions& memory, int32_t size, int64_t pairs) {
  // volatile: each call must be made through the pointer, as the plug-in does.
  void*(__stdcall* volatile obtain)(int32_t) = memory.obtain;
  int32_t(__stdcall* volatile release)(void*) = memory.free;
  const Stopwatch clock;
  for (int64_t i = 0; i < pairs; ++i) {
    void* block = obtain(size);
    if (block == nullptr) throw std::bad_alloc();
    // Freed before the next obtain, so the probe never holds more than one block.
    release(block);
  }
  return clock.Seconds();
}

double LockedIncrementSeconds(int64_t count) noexcept {
  std::atomic<int32_t> counter{0};
  const Stopwatch clock;
  for (int64_t i = 0; i < count; ++i) counter.fetch_add(1, std::memory_order_seq_cst);
  // Read before the final load, which stays outside the measured time.
  const double seconds = clock.Seconds();
  KeepValue(counter.load(std::memory_order_relaxed));
  return seconds;
}

}  // namespace jek::wine_bench
