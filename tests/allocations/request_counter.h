/* SPDX-License-Identifier: MIT */
// Counts the requests that reach the tracking manager while it lives, by kind:
// every call, whatever its outcome. The tests route the tracking manager
// (whose resize always moves the block and gives exactly the size asked for)
// for the whole test, so the counts are those the plug-in made.
#pragma once

#include <cstdint>

#include "tests/support/tracking_memory.h"

namespace jek::testing {

class RequestCounter {
 public:
  // Counts from the tracking manager's calls so far; counts start at 0.
  RequestCounter() : memory_(TrackingMemory::Instance()), at_(memory_.Calls()) {}
  RequestCounter(const RequestCounter&) = delete;
  RequestCounter& operator=(const RequestCounter&) = delete;

  int64_t Obtains() const { return (memory_.Calls() - at_).obtains; }  // new blocks
  int64_t Resizes() const { return (memory_.Calls() - at_).resizes; }  // resizes
  int64_t Frees() const { return (memory_.Calls() - at_).frees; }      // blocks given back

 private:
  const TrackingMemory& memory_;
  BlockCounts at_;
};

}  // namespace jek::testing
