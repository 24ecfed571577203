/* SPDX-License-Identifier: MIT */
// The tracking manager made to count only, for a scope: the native
// benchmarks and the Windows benchmark's counting pass share it.
#pragma once

#include "tests/support/tracking_memory.h"

namespace jek::bench {

using testing::BlockCounts;

// How the manager answers a resize.
enum class Growth {
  kInPlace,  // realloc: the C heap grows a block where it lies when it can
  kMoving,   // a new block of the exact size, a copy, a free, as a host manager without
             // in-place growth does
};

// While the scope lasts the tracking manager records no block and hands the
// blocks to the C heap, resizing them as `growth` says, so that what it adds
// to each call is one increment. Route or publish the manager only inside
// the scope, from one thread; scopes do not nest. Blocks made in one scope
// may be freed in another or through the C heap's own manager: they are
// plain C heap blocks. The constructor throws std::system_error when the
// manager's lock cannot be taken; the destructor makes it record and move
// resized blocks again.
class CountingScope {
 public:
  explicit CountingScope(Growth growth);
  ~CountingScope();
  CountingScope(const CountingScope&) = delete;
  CountingScope& operator=(const CountingScope&) = delete;

  // The calls that reached the manager since the scope began. Throws
  // std::system_error as the constructor.
  BlockCounts Calls() const { return testing::TrackingMemory::Instance().Calls() - at_start_; }

 private:
  BlockCounts at_start_;
};

}  // namespace jek::bench
