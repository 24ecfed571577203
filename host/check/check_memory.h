// The memory manager the interface check publishes to the plug-in: every
// block recorded, so that the check can tell what leaked, what was freed
// twice and what the plug-in freed that the host still holds; one request
// made to fail on demand. New bytes are filled with 0xA5 and every resize
// moves the block, so that nothing can rely on zeros or on a stale address;
// a guard of 16 bytes after each block, checked when the block is freed or
// moved, tells a write past its end before it can corrupt the heap.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "host/memory_functions.h"

namespace jek::check {

class CheckMemory {
 public:
  // The one instance: the published functions have no context argument.
  static CheckMemory& Instance() noexcept;
  // The stdcall functions to publish; they serve Instance().
  static const host::MemoryFunctions& Functions() noexcept;

  CheckMemory(const CheckMemory&) = delete;
  CheckMemory& operator=(const CheckMemory&) = delete;

  // Makes the n-th obtain or resize request from now on fail (1: the next);
  // 0 cancels.
  void FailRequest(int64_t nth) noexcept;

  int64_t LiveBlocks() const noexcept;
  int64_t Requests() const noexcept;        // obtain and resize calls, failed ones too
  int64_t FailedRequests() const noexcept;  // requests answered with null as planned
  int64_t Frees() const noexcept;           // blocks given back (a resize gives one back)
  int64_t RefusedFrees() const noexcept;    // frees and resizes of blocks not live here
  int64_t Overruns() const noexcept;        // blocks freed or moved with their guard written
  // Whether `block` (the start of a block) is live here.
  bool Owns(const void* block) const noexcept;
  // The size asked for a live block; 0 when `block` is not live here.
  int32_t BlockSize(const void* block) const noexcept;

 private:
  CheckMemory() = default;
  static void* __stdcall Obtain(int32_t size);
  static int32_t __stdcall Free(void* block);
  static void* __stdcall Resize(void* block, int32_t size);
  // Counts a request; true when it is the one planned to fail. Lock held.
  bool RequestFails() noexcept;
  // A new recorded block of `size` bytes filled with 0xA5, its guard behind
  // it, or null. Lock held.
  void* NewBlock(int32_t size) noexcept;
  // Forgets a live block and gives it back, counting an overrun when its
  // guard was written. Lock held.
  void Discard(std::unordered_map<const void*, int32_t>::iterator block) noexcept;
  // Reads a counter under the lock.
  int64_t Read(const int64_t& counter) const noexcept;

  mutable std::mutex lock_;
  std::unordered_map<const void*, int32_t> blocks_;
  int64_t requests_ = 0, failed_ = 0, frees_ = 0, refused_ = 0, overruns_ = 0, fail_at_ = 0;
};

}  // namespace jek::check
