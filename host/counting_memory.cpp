/*
 * Serves memory through three stdcall functions while recording each live block and its size in a
 * map. The map alone decides ownership: Free and Resize refuse an address that is not in it. One
 * lock guards the map and the counters, and the private helpers CountRequestFails and NewBlock
 * expect it to be held already.
 */
#include "host/counting_memory.h"

#include <cstdlib>
#include <cstring>

namespace jek::host {
namespace {

constexpr unsigned char kFill = 0xA5;

}  // namespace

CountingMemory& CountingMemory::Instance() noexcept {
  static CountingMemory memory;
  return memory;
}

const MemoryFunctions& CountingMemory::Functions() noexcept {
  static constexpr MemoryFunctions kFunctions{Obtain, Free, Resize};
  return kFunctions;
}

void CountingMemory::FailRequest(int64_t nth) noexcept {
  std::lock_guard hold(lock_);
  // Stored as an absolute request number: after 10 requests, nth = 3 gives 13, which the third
  // request from now reaches. Zero means nothing is planned.
  fail_at_ = nth > 0 ? requests_ + nth : 0;
}

void CountingMemory::ResetCounters() noexcept {
  std::lock_guard hold(lock_);
  requests_ = obtained_ = frees_ = refused_ = failed_ = fail_at_ = 0;
}

int64_t CountingMemory::LiveBlocks() const noexcept {
  std::lock_guard hold(lock_);
  return static_cast<int64_t>(blocks_.size());
}
// Takes a reference so that the value is read after the lock is held, not while the argument is
// being passed.
int64_t CountingMemory::Counter(const int64_t& counter) const noexcept {
  std::lock_guard hold(lock_);
  return counter;
}
int64_t CountingMemory::Requests() const noexcept { return Counter(requests_); }
int64_t CountingMemory::Obtained() const noexcept { return Counter(obtained_); }
int64_t CountingMemory::Frees() const noexcept { return Counter(frees_); }
int64_t CountingMemory::RefusedFrees() const noexcept { return Counter(refused_); }
int64_t CountingMemory::FailedRequests() const noexcept { return Counter(failed_); }
bool CountingMemory::Owns(const void* block) const noexcept {
  std::lock_guard hold(lock_);
  return blocks_.contains(block);
}
int32_t CountingMemory::BlockSize(const void* block) const noexcept {
  std::lock_guard hold(lock_);
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second;
}

bool CountingMemory::CountRequestFails() noexcept {
  ++requests_;
  if (fail_at_ != 0 && requests_ == fail_at_) {
    // Cleared once used, so a plan fails a single request.
    fail_at_ = 0;
    ++failed_;
    return true;
  }
  return false;
}

void* CountingMemory::NewBlock(int32_t size) noexcept {
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block == nullptr) return nullptr;
  std::memset(block, kFill, static_cast<std::size_t>(size));
  try {
    blocks_.emplace(block, size);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  ++obtained_;
  return block;
}

void* __stdcall CountingMemory::Obtain(int32_t size) {
  CountingMemory& self = Instance();
  std::lock_guard hold(self.lock_);
  // The request is counted first, so one with a size of zero or less still counts and can use up a
  // planned failure.
  if (self.CountRequestFails() || size <= 0) return nullptr;
  return self.NewBlock(size);
}

int32_t __stdcall CountingMemory::Free(void* block) {
  CountingMemory& self = Instance();
  std::lock_guard hold(self.lock_);
  auto it = self.blocks_.find(block);
  // Null is never in the map, so freeing null is refused too.
  if (it == self.blocks_.end()) {
    ++self.refused_;
    return 1;
  }
  self.blocks_.erase(it);
  ++self.frees_;
  std::free(block);
  return 0;
}

void* __stdcall CountingMemory::Resize(void* block, int32_t size) {
  // Must come before the lock is taken: Obtain locks the same mutex, which is not recursive.
  if (block == nullptr) return Obtain(size);
  CountingMemory& self = Instance();
  std::lock_guard hold(self.lock_);
  auto it = self.blocks_.find(block);
  if (it == self.blocks_.end()) {
    ++self.refused_;
    return nullptr;
  }
  // Acts as a free, not as a request, so it cannot use up a planned failure.
  if (size <= 0) {
    self.blocks_.erase(it);
    ++self.frees_;
    std::free(block);
    return nullptr;
  }
  if (self.CountRequestFails()) return nullptr;
  // Always move, so that a caller holding on to the old address is caught.
  const int32_t old_size = it->second;
  void* moved = self.NewBlock(size);
  if (moved == nullptr) return nullptr;
  // Growing from 16 to 40 bytes copies 16 and leaves the other 24 holding the fill byte.
  std::memcpy(moved, block, static_cast<std::size_t>(old_size < size ? old_size : size));
  self.blocks_.erase(block);
  ++self.frees_;
  std::free(block);
  return moved;
}

}  // namespace jek::host
