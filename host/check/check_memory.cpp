/*
 * Serves memory requests from malloc while recording each live block and its size in a map. Obtain
 * and Resize first ask RequestFails whether to answer null, then build the block in NewBlock; Free
 * and Resize give blocks back through Discard. The three published functions take the lock once
 * and the helpers rely on it, since locking this non-recursive mutex again would be an error.
 */
#include "host/check/check_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace jek::check {
namespace {

constexpr unsigned char kFill = 0xA5;
constexpr unsigned char kGuard = 0xFD;
constexpr std::size_t kGuardBytes = 16;

}  // namespace

CheckMemory& CheckMemory::Instance() noexcept {
  static CheckMemory instance;
  return instance;
}

const host::MemoryFunctions& CheckMemory::Functions() noexcept {
  static const host::MemoryFunctions functions{&Obtain, &Free, &Resize};
  return functions;
}

// Stores an absolute request number: after 10 requests, nth = 1 plans number 11. Zero matches no
// request, because RequestFails increments the count before comparing.
void CheckMemory::FailRequest(int64_t nth) noexcept {
  const std::lock_guard hold(lock_);
  fail_at_ = nth > 0 ? requests_ + nth : 0;
}

// Takes the counter by reference so that its value is loaded under the lock; a by-value parameter
// would be read before the lock is held.
int64_t CheckMemory::Read(const int64_t& counter) const noexcept {
  const std::lock_guard hold(lock_);
  return counter;
}

int64_t CheckMemory::LiveBlocks() const noexcept {
  const std::lock_guard hold(lock_);
  return static_cast<int64_t>(blocks_.size());
}
int64_t CheckMemory::Requests() const noexcept { return Read(requests_); }
int64_t CheckMemory::FailedRequests() const noexcept { return Read(failed_); }
int64_t CheckMemory::Frees() const noexcept { return Read(frees_); }
int64_t CheckMemory::RefusedFrees() const noexcept { return Read(refused_); }
int64_t CheckMemory::Overruns() const noexcept { return Read(overruns_); }

int32_t CheckMemory::BlockSize(const void* block) const noexcept {
  const std::lock_guard hold(lock_);
  const auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second;
}

bool CheckMemory::Owns(const void* block) const noexcept {
  const std::lock_guard hold(lock_);
  return blocks_.contains(block);
}

bool CheckMemory::RequestFails() noexcept {
  ++requests_;
  if (requests_ != fail_at_) return false;
  fail_at_ = 0;
  ++failed_;
  return true;
}

// The map holds the requested size without the guard, which is how Discard finds where the guard
// starts. A failed insertion must be caught here, since an exception leaving a noexcept function
// ends the process.
void* CheckMemory::NewBlock(int32_t size) noexcept {
  if (size <= 0) return nullptr;
  const auto bytes = static_cast<std::size_t>(size);
  auto* block = static_cast<unsigned char*>(std::malloc(bytes + kGuardBytes));
  if (block == nullptr) return nullptr;
  try {
    blocks_.emplace(block, size);
  } catch (const std::bad_alloc&) {
    std::free(block);
    return nullptr;
  }
  std::memset(block, kFill, bytes);
  std::memset(block + bytes, kGuard, kGuardBytes);
  return block;
}

// One damaged guard byte is enough, so a block adds at most 1 to the overruns. The iterator is
// invalid once this returns.
void CheckMemory::Discard(std::unordered_map<const void*, int32_t>::iterator block) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(block->first);
  for (std::size_t i = 0; i < kGuardBytes; ++i) {
    if (bytes[static_cast<std::size_t>(block->second) + i] != kGuard) {
      ++overruns_;
      break;
    }
  }
  std::free(const_cast<unsigned char*>(bytes));
  blocks_.erase(block);
  ++frees_;
}

void* __stdcall CheckMemory::Obtain(int32_t size) {
  CheckMemory& m = Instance();
  const std::lock_guard hold(m.lock_);
  if (m.RequestFails()) return nullptr;
  return m.NewBlock(size);
}

int32_t __stdcall CheckMemory::Free(void* block) {
  CheckMemory& m = Instance();
  const std::lock_guard hold(m.lock_);
  const auto it = m.blocks_.find(block);
  if (it == m.blocks_.end()) {
    ++m.refused_;
    return 1;
  }
  m.Discard(it);
  return 0;
}

// A null block makes this an obtain, and a size of 0 or less a free that returns null without
// counting as a request. When a request fails, the old block stays live and unchanged.
void* __stdcall CheckMemory::Resize(void* block, int32_t size) {
  CheckMemory& m = Instance();
  const std::lock_guard hold(m.lock_);
  if (block == nullptr) {
    if (m.RequestFails()) return nullptr;
    return m.NewBlock(size);
  }
  const auto old = m.blocks_.find(block);
  if (old == m.blocks_.end()) {
    ++m.refused_;
    return nullptr;
  }
  if (size <= 0) {
    m.Discard(old);
    return nullptr;
  }
  if (m.RequestFails()) return nullptr;
  // Copied out now because the insertion in NewBlock may invalidate the iterator. Growing from 8
  // to 20 bytes copies 8 and leaves 12 bytes of fill.
  const int32_t old_size = old->second;
  // Always a new place, so that a stale pointer shows at once.
  void* moved = m.NewBlock(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, static_cast<std::size_t>(old_size < size ? old_size : size));
  // NewBlock may have rehashed the map: find the old block again.
  m.Discard(m.blocks_.find(block));
  return moved;
}

}  // namespace jek::check
