// Memory managers for the benchmarks that count every request they serve.
//
// Both hand out plain C heap blocks, so a record made through one can be freed
// through the other. They differ only in resize: one asks the C heap to grow
// the block where it lies (realloc), the other never does: it always obtains a
// new block of exactly the size asked for, copies and frees the old one, as a
// host manager without in-place growth would.
#pragma once

#include <cstdint>

#include "core/memory_manager.h"

namespace jek::bench {

// Requests served since the last ResetBlockCounts, by both managers together.
struct BlockCounts {
  int64_t obtains = 0;  // new blocks asked for
  int64_t resizes = 0;  // resize requests
  int64_t frees = 0;    // blocks given back
};

// The counts so far (single-threaded: the benchmarks call from one thread).
const BlockCounts& CurrentBlockCounts() noexcept;
// Sets every count to 0.
void ResetBlockCounts() noexcept;

// Resize through realloc: the C heap grows a block in place when it can.
const MemoryManager& GrowInPlaceManager() noexcept;

// Resize always moves: a new block of the exact size, a copy, a free.
const MemoryManager& MovingManager() noexcept;

// Routes the plug-in's memory to `manager` for a scope, then back.
class ScopedRoute {
 public:
  // `manager` must outlive the scope.
  explicit ScopedRoute(const MemoryManager& manager) noexcept : previous_(&RoutedMemory()) {
    RouteMemory(manager);
  }
  ~ScopedRoute() { RouteMemory(*previous_); }
  ScopedRoute(const ScopedRoute&) = delete;
  ScopedRoute& operator=(const ScopedRoute&) = delete;

 private:
  const MemoryManager* previous_;
};

}  // namespace jek::bench
