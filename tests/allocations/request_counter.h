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
  RequestCounter() noexcept
      : memory_(TrackingMemory::Instance()),
        obtains_at_(memory_.ObtainCalls()),
        resizes_at_(memory_.ResizeCalls()),
        frees_at_(memory_.FreeCalls()) {}
  RequestCounter(const RequestCounter&) = delete;
  RequestCounter& operator=(const RequestCounter&) = delete;

  int64_t Obtains() const noexcept { return memory_.ObtainCalls() - obtains_at_; }  // new blocks
  int64_t Resizes() const noexcept { return memory_.ResizeCalls() - resizes_at_; }  // resizes
  int64_t Frees() const noexcept { return memory_.FreeCalls() - frees_at_; }  // blocks given back

 private:
  const TrackingMemory& memory_;
  int64_t obtains_at_, resizes_at_, frees_at_;
};

}  // namespace jek::testing
