// The tracking manager as the benchmarks use it: blocks not recorded, only
// the calls counted, and resizes that either grow in place or always move.
#pragma once

#include "core/memory_manager.h"
#include "tests/support/tracking_memory.h"

namespace jek::bench {

using testing::BlockCounts;

// How the manager answers a resize.
enum class Growth {
  kInPlace,  // realloc: the C heap grows a block where it lies when it can
  kMoving,   // a new block of the exact size, a copy, a free, as a host manager without
             // in-place growth does
};

// Routes the plug-in's memory to the tracking manager without recording for
// a scope, resizing as `growth` says; the destructor routes back and records
// again. Scopes do not nest. Blocks made in one scope may be freed in another
// or through the C heap's own manager: they are plain C heap blocks.
class BenchMemory {
 public:
  explicit BenchMemory(Growth growth);
  ~BenchMemory();
  BenchMemory(const BenchMemory&) = delete;
  BenchMemory& operator=(const BenchMemory&) = delete;

  // The calls counted since the scope began.
  BlockCounts Calls() const { return testing::TrackingMemory::Instance().Calls() - at_start_; }

 private:
  const MemoryManager* previous_;
  BlockCounts at_start_;
};

}  // namespace jek::bench
