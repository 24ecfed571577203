// SPDX-License-Identifier: MIT
#include "checker/ledger/block_ledger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace jek::check {
namespace {

// The two patterns differ, so fill bytes that spill past a block's end show up as a damaged guard.
constexpr unsigned char kFill = 0xA5;
constexpr unsigned char kGuard = 0xFD;

}  // namespace

// The new block is obtained before the old one is freed, so a failure leaves the old one whole.
// `kept` must exceed neither block; the guard is not copied, since Resize lays a new one.
void* BlockLedger::MoveBlock(void* block, std::size_t kept, std::size_t bytes) noexcept {
  void* moved = std::malloc(bytes);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, kept);
  std::free(block);
  return moved;
}

// The plan is stored as an absolute request number: after 7 requests, FailRequest(2) stores 9.
// Zero matches nothing, because RequestFails raises the count before comparing.
void BlockLedger::FailRequest(int64_t nth) noexcept {
  const std::lock_guard hold(lock_);
  fail_at_ = nth > 0 ? counts_.requests + nth : 0;
}

bool BlockLedger::RequestFails() noexcept {
  const std::lock_guard hold(lock_);
  ++counts_.requests;
  if (counts_.requests != fail_at_) return false;
  fail_at_ = 0;
  ++counts_.failed;
  return true;
}

// When a block shrinks, `from` equals `size`: nothing is filled and only the guard is laid at the
// new end.
void BlockLedger::Fill(void* block, std::size_t from, std::size_t size) const noexcept {
  auto* bytes = static_cast<unsigned char*>(block);
  if (from < size) std::memset(bytes + from, kFill, size - from);
  std::memset(bytes + size, kGuard, guard_bytes_);
}

// The guard is found from the recorded size, so this must run before the entry is changed or the
// block freed. With no guard bytes the range is empty and the answer false.
bool BlockLedger::Overrun(Blocks::const_iterator block) const noexcept {
  const auto* guard = static_cast<const unsigned char*>(block->first) + block->second;
  return std::any_of(guard, guard + guard_bytes_, [](unsigned char b) { return b != kGuard; });
}

void* BlockLedger::NewBlock(int32_t size) noexcept {
  if (size < 1) return nullptr;
  const auto bytes = static_cast<std::size_t>(size);
  void* block = std::malloc(bytes + guard_bytes_);
  if (block == nullptr) return nullptr;
  const std::lock_guard hold(lock_);
  try {
    blocks_.emplace(block, size);
  } catch (const std::bad_alloc&) {
    // No room to record it: to the caller the manager has no memory left.
    std::free(block);
    return nullptr;
  }
  Fill(block, 0, bytes);
  ++counts_.made;
  return block;
}

// A refusal is counted here already; passing the same block on to Free or Resize would count it
// again.
bool BlockLedger::Accepts(const void* block) noexcept {
  const std::lock_guard hold(lock_);
  if (blocks_.contains(block)) return true;
  ++counts_.refused;
  return false;
}

bool BlockLedger::Free(void* block) noexcept {
  const std::lock_guard hold(lock_);
  const auto it = blocks_.find(block);
  if (it == blocks_.end()) {
    ++counts_.refused;
    return false;
  }
  if (Overrun(it)) ++counts_.overruns;
  // Entry and block go under one lock. The heap may hand this address to another thread at once,
  // but its NewBlock cannot record it until the old entry is gone.
  blocks_.erase(it);
  std::free(block);
  ++counts_.freed;
  return true;
}

void* BlockLedger::Resize(void* block, int32_t size, Placement placement) noexcept {
  if (size < 1) return nullptr;
  const std::lock_guard hold(lock_);
  const auto it = blocks_.find(block);
  if (it == blocks_.end()) {
    ++counts_.refused;
    return nullptr;
  }
  // Read now, because the placement may free the old block, but counted only once the resize has
  // succeeded; after a failure the damage is still there for a later call to count.
  const bool overrun = Overrun(it);
  // Growing from 10 to 16 keeps 10 bytes and fills 6; shrinking from 16 to 4 keeps 4 and fills
  // none.
  const auto kept = static_cast<std::size_t>(std::min(it->second, size));
  const auto bytes = static_cast<std::size_t>(size);
  void* placed = placement(block, kept, bytes + guard_bytes_);
  if (placed == nullptr) return nullptr;
  Fill(placed, kept, bytes);
  if (overrun) ++counts_.overruns;
  // A block resized in place keeps its key and counts as neither made nor freed.
  if (placed == block) {
    it->second = size;
    return placed;
  }
  // The block's entry, rekeyed: the map neither grows nor allocates.
  auto entry = blocks_.extract(it);
  entry.key() = placed;
  entry.mapped() = size;
  blocks_.insert(std::move(entry));
  ++counts_.made;
  ++counts_.freed;
  return placed;
}

int64_t BlockLedger::LiveBlocks() const noexcept {
  const std::lock_guard hold(lock_);
  return static_cast<int64_t>(blocks_.size());
}

LedgerCounts BlockLedger::Counts() const noexcept {
  const std::lock_guard hold(lock_);
  return counts_;
}

bool BlockLedger::Owns(const void* block) const noexcept {
  const std::lock_guard hold(lock_);
  return blocks_.contains(block);
}

// Zero cannot be mistaken for a live block's size, since NewBlock and Resize refuse sizes below 1.
int32_t BlockLedger::BlockSize(const void* block) const noexcept {
  const std::lock_guard hold(lock_);
  const auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second;
}

}  // namespace jek::check
