// Counts the requests that reach a memory manager, by kind.
//
// Routes itself in front of whatever manager is routed when it is made (in
// the tests, the tracking manager, whose resize always moves the block and
// gives exactly the size asked for) and forwards every request to it. One
// counter at a time.
#pragma once

#include <cstdint>

#include "core/memory_manager.h"

namespace jek::testing {

class RequestCounter {
 public:
  // Routes the counter in front of the manager routed now; counts start at 0.
  RequestCounter() noexcept;
  // Routes that manager back.
  ~RequestCounter();
  RequestCounter(const RequestCounter&) = delete;
  RequestCounter& operator=(const RequestCounter&) = delete;

  int64_t Obtains() const noexcept { return obtains_; }  // new blocks asked for
  int64_t Resizes() const noexcept { return resizes_; }  // resize requests
  int64_t Frees() const noexcept { return frees_; }      // blocks given back

 private:
  static void* Obtain(int32_t size);
  static int32_t Free(void* block);
  static void* Resize(void* block, int32_t size);

  const MemoryManager* next_;
  int64_t obtains_ = 0, resizes_ = 0, frees_ = 0;
};

}  // namespace jek::testing
