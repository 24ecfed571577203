/* SPDX-License-Identifier: MIT */
// The memory manager the interface check publishes to the plug-in: every
// block recorded in a ledger (checker/ledger/block_ledger.h), so that the check
// can tell what leaked, what was freed twice and what the plug-in freed that
// the host still holds; one request made to fail on demand. New bytes are
// filled with 0xA5 and every resize moves the block, so that nothing can rely
// on zeros or on a stale address; a guard of 16 bytes after each block,
// checked when the block is freed or moved, tells a write past its end before
// it can corrupt the heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checker/ledger/block_ledger.h"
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
  void FailRequest(int64_t nth) noexcept { ledger_.FailRequest(nth); }

  int64_t LiveBlocks() const noexcept { return ledger_.LiveBlocks(); }
  // Obtain and resize calls, failed ones too.
  int64_t Requests() const noexcept { return ledger_.Counts().requests; }
  // Requests answered with null as planned.
  int64_t FailedRequests() const noexcept { return ledger_.Counts().failed; }
  // Blocks given back (a resize gives one back).
  int64_t Frees() const noexcept { return ledger_.Counts().freed; }
  // Frees and resizes of blocks not live here.
  int64_t RefusedFrees() const noexcept { return ledger_.Counts().refused; }
  // Blocks freed or moved with their guard written.
  int64_t Overruns() const noexcept { return ledger_.Counts().overruns; }
  // Whether `block` (the start of a block) is live here.
  bool Owns(const void* block) const noexcept { return ledger_.Owns(block); }
  // The size asked for a live block; 0 when `block` is not live here.
  int32_t BlockSize(const void* block) const noexcept { return ledger_.BlockSize(block); }

 private:
  static constexpr std::size_t kGuardBytes = 16;

  CheckMemory() noexcept : ledger_(kGuardBytes) {}
  static void* __stdcall Obtain(int32_t size);
  static int32_t __stdcall Free(void* block);
  static void* __stdcall Resize(void* block, int32_t size);

  check::BlockLedger ledger_;
};

}  // namespace jek::check
