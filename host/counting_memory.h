// A memory manager for tests that counts and records every block.
//
// New and grown bytes are filled with 0xA5 so that nobody can rely on zeros,
// and every resize moves the block so that a stale pointer shows at once. A
// request can be made to fail on demand; a free of a block that the manager
// does not own (never handed out, or freed already) is refused with a non-zero
// answer and counted. The functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "host/memory_functions.h"

namespace jek::host {

class CountingMemory {
 public:
  // The one instance: the published functions have no context argument.
  static CountingMemory& Instance() noexcept;

  CountingMemory(const CountingMemory&) = delete;
  CountingMemory& operator=(const CountingMemory&) = delete;

  // The stdcall functions to publish; they serve Instance().
  static const MemoryFunctions& Functions() noexcept;

  // Makes the n-th obtain or resize request from now on fail (1 = the next
  // one); 0 cancels. One failure is planned at a time.
  void FailRequest(int64_t nth) noexcept;
  // Forgets the counters and a planned failure; live blocks stay recorded.
  void ResetCounters() noexcept;

  int64_t LiveBlocks() const noexcept;
  int64_t Requests() const noexcept;        // obtain + resize calls, failed ones included
  int64_t Obtained() const noexcept;        // blocks newly handed out (resizes count too)
  int64_t Frees() const noexcept;           // blocks given back, resizes count too
  int64_t RefusedFrees() const noexcept;    // frees and resizes of blocks not owned
  int64_t FailedRequests() const noexcept;  // requests answered with null on plan
  // Whether `block` (the start of a block) is live here.
  bool Owns(const void* block) const noexcept;
  // Size of a live block; 0 when it is not one.
  int32_t BlockSize(const void* block) const noexcept;

 private:
  CountingMemory() = default;
  static void* __stdcall Obtain(int32_t size);
  static int32_t __stdcall Free(void* block);
  static void* __stdcall Resize(void* block, int32_t size);
  // Reads one of the counters below under the lock.
  int64_t Counter(const int64_t& counter) const noexcept;
  // Counts a request; true when it is the one planned to fail. Lock held.
  bool CountRequestFails() noexcept;
  // A new recorded block, or null. Lock held.
  void* NewBlock(int32_t size) noexcept;

  mutable std::mutex lock_;
  std::unordered_map<const void*, int32_t> blocks_;
  int64_t requests_ = 0, obtained_ = 0, frees_ = 0, refused_ = 0, failed_ = 0;
  int64_t fail_at_ = 0;
};

}  // namespace jek::host
