// SPDX-License-Identifier: MIT
#include "bench/win32/bench_clock.h"

#include "host/windows_api.h"

namespace jek::wine_bench {
namespace {

int64_t Ticks() noexcept {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Ticks per second; fixed at boot, so read once.
double Frequency() noexcept {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  return frequency;
}

}  // namespace

Stopwatch::Stopwatch() noexcept : start_(Ticks()) {}

double Stopwatch::Seconds() const noexcept {
  // The subtraction is done in integers, so a large counter value costs no precision.
  return static_cast<double>(Ticks() - start_) / Frequency();
}

void Stopwatch::Restart() noexcept { start_ = Ticks(); }

}  // namespace jek::wine_bench
