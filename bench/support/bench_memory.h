/* SPDX-License-Identifier: MIT */
// The tracking manager as the native benchmarks use it: routed to for a
// scope, blocks not recorded, only the calls counted.
#pragma once

#include "bench/support/counting_scope.h"
#include "core/memory_manager.h"

namespace jek::bench {

// Routes the plug-in's memory to the tracking manager, counting as
// CountingScope does with `growth`, for a scope; the destructor routes back
// and records again. Throws as CountingScope.
class BenchMemory {
 public:
  explicit BenchMemory(Growth growth);
  ~BenchMemory();
  BenchMemory(const BenchMemory&) = delete;
  BenchMemory& operator=(const BenchMemory&) = delete;

  // The calls counted since the scope began.
  BlockCounts Calls() const { return counting_.Calls(); }

 private:
  CountingScope counting_;
  const MemoryManager* previous_;
};

}  // namespace jek::bench
