// SPDX-License-Identifier: MIT
#include "bench/support/bench_memory.h"

namespace jek::bench {

BenchMemory::BenchMemory(Growth growth) : counting_(growth), previous_(&RoutedMemory()) {
  RouteMemory(testing::TrackingMemory::Instance().Manager());
}

// This body runs before counting_ is destroyed, so memory is routed away before the tracking
// manager records again.
BenchMemory::~BenchMemory() { RouteMemory(*previous_); }

}  // namespace jek::bench
