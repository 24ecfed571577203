#include "bench/support/bench_memory.h"

namespace jek::bench {

BenchMemory::BenchMemory(Growth growth) : previous_(&RoutedMemory()) {
  testing::TrackingMemory& memory = testing::TrackingMemory::Instance();
  memory.RecordBlocks(false);
  memory.MoveOnResize(growth == Growth::kMoving);
  at_start_ = memory.Calls();
  RouteMemory(memory.Manager());
}

BenchMemory::~BenchMemory() {
  RouteMemory(*previous_);
  testing::TrackingMemory& memory = testing::TrackingMemory::Instance();
  memory.MoveOnResize(true);
  memory.RecordBlocks(true);
}

}  // namespace jek::bench
