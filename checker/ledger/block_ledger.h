/* SPDX-License-Identifier: MIT */
// The record a counting memory manager keeps of its blocks: every block it
// hands out, with the size asked for, so that it can tell what leaked, what
// was freed twice and what was never its own. New bytes are filled with
// 0xA5, so that nothing can rely on zeros; a resize by default moves the
// block, so that a stale address shows at once; a guard of a chosen length
// after each block, checked when the block is freed or resized, tells a
// write past its end. One request can be planned to fail. Each operation
// takes the ledger's lock, so that host and plug-in threads may share it.
// Portable; the interface check's manager and the tests' manager are built
// on it, each with its own policy for what a request may ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace jek::check {

// What a ledger has counted since it was made.
struct LedgerCounts {
  int64_t requests = 0;  // obtain and resize requests, failed ones too
  int64_t failed = 0;    // requests answered with null as planned
  int64_t made = 0;      // blocks newly handed out (a resize that moved included)
  int64_t freed = 0;     // blocks given back (a resize that moved included)
  int64_t refused = 0;   // frees and resizes of blocks not live here
  int64_t overruns = 0;  // blocks freed or resized with their guard written

  // What was counted between two readings (`later` - `earlier`).
  friend LedgerCounts operator-(const LedgerCounts& later, const LedgerCounts& earlier) noexcept {
    return {later.requests - earlier.requests, later.failed - earlier.failed,
            later.made - earlier.made,         later.freed - earlier.freed,
            later.refused - earlier.refused,   later.overruns - earlier.overruns};
  }
};

class BlockLedger {
 public:
  // How a resize places a block: a block of `bytes` bytes whose first `kept`
  // bytes are those of `block`, with `block` given back to the C heap; or
  // null, leaving `block` as it was. `block` came from std::malloc.
  using Placement = void* (*)(void* block, std::size_t kept, std::size_t bytes) noexcept;
  // The default placement: always a new block, so that the old address is
  // given back and a stale pointer shows (under the sanitizers as use after
  // free).
  static void* MoveBlock(void* block, std::size_t kept, std::size_t bytes) noexcept;

  // A ledger whose blocks carry `guard_bytes` guard bytes behind them (0: none,
  // so that a block ends where the request did, as the sanitizers see it).
  explicit BlockLedger(std::size_t guard_bytes) noexcept : guard_bytes_(guard_bytes) {}
  BlockLedger(const BlockLedger&) = delete;
  BlockLedger& operator=(const BlockLedger&) = delete;

  // Makes the n-th request counted by RequestFails from now on fail (1: the
  // next); 0 cancels. One failure is planned at a time.
  void FailRequest(int64_t nth) noexcept;
  // Counts an obtain or resize request; true (counted as failed, and the plan
  // spent) when it is the one planned to fail.
  bool RequestFails() noexcept;

  // A new recorded block of `size` bytes filled with 0xA5, its guard behind
  // it; null when `size` is below 1 or no memory is left. Counts no request.
  void* NewBlock(int32_t size) noexcept;
  // Whether a free or resize of `block` may go on: true when it is live here,
  // false (counted as a refused free) when not.
  bool Accepts(const void* block) noexcept;
  // Gives back a live block: true; false (counted as a refused free) when
  // `block` is not live here.
  bool Free(void* block) noexcept;
  // Resizes a live block to `size` (at least 1) bytes through `placement`,
  // filling the new bytes with 0xA5 and laying the guard behind them; gives
  // the block's new address, or null when `block` is not live here (counted
  // as a refused free), `size` is below 1 or no memory is left (the block is
  // kept as it was). Counts no request.
  void* Resize(void* block, int32_t size, Placement placement = &MoveBlock) noexcept;

  // Blocks handed out and not yet given back.
  int64_t LiveBlocks() const noexcept;
  // Everything counted so far.
  LedgerCounts Counts() const noexcept;
  // Whether `block` (the start of a block) is live here.
  bool Owns(const void* block) const noexcept;
  // The size asked for a live block; 0 when `block` is not live here.
  int32_t BlockSize(const void* block) const noexcept;

 private:
  using Blocks = std::unordered_map<const void*, int32_t>;
  // Fills `block`'s bytes from `from` to its `size` with 0xA5 and lays its
  // guard behind them.
  void Fill(void* block, std::size_t from, std::size_t size) const noexcept;
  // Whether the guard behind a live block was written over.
  bool Overrun(Blocks::const_iterator block) const noexcept;

  const std::size_t guard_bytes_;
  mutable std::mutex lock_;
  Blocks blocks_;
  LedgerCounts counts_;
  int64_t fail_at_ = 0;
};

}  // namespace jek::check
