// SPDX-License-Identifier: MIT
#include "bench/support/counting_scope.h"

namespace jek::bench {

CountingScope::CountingScope(Growth growth) {
  testing::TrackingMemory& memory = testing::TrackingMemory::Instance();
  memory.RecordBlocks(false);
  memory.MoveOnResize(growth == Growth::kMoving);
  // The manager's counters are not reset here; Calls() subtracts this snapshot to leave the
  // scope's own calls.
  at_start_ = memory.Calls();
}

CountingScope::~CountingScope() {
  testing::TrackingMemory& memory = testing::TrackingMemory::Instance();
  // Sets fixed values rather than those found at construction.
  memory.MoveOnResize(true);
  memory.RecordBlocks(true);
}

}  // namespace jek::bench
