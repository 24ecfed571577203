#include "tests/support/tracking_memory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace jek::testing {
namespace {

constexpr unsigned char kFill = 0xA5;

// Bytes that a C heap block can hold: at least what was asked for when it
// was made, so copying this many keeps every byte of the record.
std::size_t UsableSize(void* block) noexcept {
#ifdef _WIN32
  return _msize(block);
#else
  return malloc_usable_size(block);
#endif
}

}  // namespace

TrackingMemory& TrackingMemory::Instance() {
  static TrackingMemory memory;
  return memory;
}

const MemoryManager& TrackingMemory::Manager() const noexcept {
  static constexpr MemoryManager kManager{Obtain, Free, Resize};
  return kManager;
}

void TrackingMemory::ResetCounters() {
  const std::lock_guard hold(lock_);
  calls_ = {};
  requests_ = obtained_ = frees_ = rogue_frees_ = failed_ = bad_sizes_ = 0;
  fail_at_ = 0;
  refuse_frees_ = false;
  move_on_resize_ = true;
  guard_sizes_ = false;
  ceiling_ = INT32_MAX;
  asked_.clear();
}

void TrackingMemory::FailRequest(int64_t nth) {
  const std::lock_guard hold(lock_);
  fail_at_ = nth > 0 ? requests_ + nth : 0;
}

void TrackingMemory::RefuseFrees(bool refuse) {
  const std::lock_guard hold(lock_);
  refuse_frees_ = refuse;
}

void TrackingMemory::MoveOnResize(bool move) {
  const std::lock_guard hold(lock_);
  move_on_resize_ = move;
}

void TrackingMemory::GuardSizes(int32_t ceiling) {
  const std::lock_guard hold(lock_);
  asked_.clear();
  guard_sizes_ = true;
  ceiling_ = ceiling;
}

std::vector<int32_t> TrackingMemory::Asked() const {
  const std::lock_guard hold(lock_);
  return asked_;
}

void TrackingMemory::Adopt(const void* block) {
  const std::lock_guard hold(lock_);
  adopted_.insert(block);
}

int64_t TrackingMemory::LiveBlocks() const {
  const std::lock_guard hold(lock_);
  return static_cast<int64_t>(blocks_.size()) + static_cast<int64_t>(adopted_.size());
}

int64_t TrackingMemory::Read(const int64_t& counter) const {
  const std::lock_guard hold(lock_);
  return counter;
}

int64_t TrackingMemory::Requests() const { return Read(requests_); }
int64_t TrackingMemory::Obtained() const { return Read(obtained_); }
int64_t TrackingMemory::Frees() const { return Read(frees_); }
int64_t TrackingMemory::RogueFrees() const { return Read(rogue_frees_); }
int64_t TrackingMemory::FailedRequests() const { return Read(failed_); }
int64_t TrackingMemory::BadSizes() const { return Read(bad_sizes_); }

BlockCounts TrackingMemory::Calls() const {
  const std::lock_guard hold(lock_);
  return calls_;
}

bool TrackingMemory::Owns(const void* block) const {
  const std::lock_guard hold(lock_);
  return blocks_.contains(block);
}

int32_t TrackingMemory::BlockSize(const void* block) const {
  const std::lock_guard hold(lock_);
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second;
}

bool TrackingMemory::ShouldFail() {
  ++requests_;
  if (fail_at_ != 0 && requests_ == fail_at_) {
    fail_at_ = 0;
    ++failed_;
    return true;
  }
  return false;
}

bool TrackingMemory::Admits(int32_t size) {
  // A planned failure is due on the request whatever its size.
  const bool fail = ShouldFail();
  if (size < 1) {
    ++bad_sizes_;
    return false;
  }
  return !fail && size <= ceiling_;
}

void* TrackingMemory::NewBlock(int32_t size) noexcept {
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block == nullptr) return nullptr;
  std::memset(block, kFill, static_cast<std::size_t>(size));
  try {
    blocks_[block] = size;
  } catch (...) {
    // No room to record it: to the caller the manager has no memory left.
    std::free(block);
    return nullptr;
  }
  ++obtained_;
  return block;
}

void* TrackingMemory::MovedBlock(void* block, int32_t old_size, int32_t size) noexcept {
  void* moved = NewBlock(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, static_cast<std::size_t>(old_size < size ? old_size : size));
  blocks_.erase(block);
  std::free(block);
  ++frees_;
  return moved;
}

void* TrackingMemory::ResizedInPlace(void* block, int32_t old_size, int32_t size) noexcept {
  void* resized = std::realloc(block, static_cast<std::size_t>(size));
  if (resized == nullptr) return nullptr;
  if (size > old_size) {
    std::memset(static_cast<unsigned char*>(resized) + old_size, kFill,
                static_cast<std::size_t>(size - old_size));
  }
  if (resized != block) {
    blocks_.erase(block);
    ++obtained_;
    ++frees_;
  }
  try {
    blocks_[resized] = size;
  } catch (...) {
    // Only when the block moved; it is gone from the record, so give it back.
    std::free(resized);
    return nullptr;
  }
  return resized;
}

void* TrackingMemory::ObtainUnrecorded(int32_t size) {
  ++calls_.obtains;
  return std::malloc(static_cast<std::size_t>(size));
}

int32_t TrackingMemory::FreeUnrecorded(void* block) {
  ++calls_.frees;
  std::free(block);
  return 0;
}

void* TrackingMemory::ResizeUnrecorded(void* block, int32_t size) {
  ++calls_.resizes;
  const auto wanted = static_cast<std::size_t>(size);
  if (!move_on_resize_) return std::realloc(block, wanted);
  // A new block of exactly the size asked for, as a manager without in-place
  // growth gives.
  void* moved = std::malloc(wanted);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(UsableSize(block), wanted));
  std::free(block);
  return moved;
}

void* TrackingMemory::Obtain(int32_t size) {
  TrackingMemory& self = Instance();
  if (!self.record_) return self.ObtainUnrecorded(size);
  const std::lock_guard hold(self.lock_);
  ++self.calls_.obtains;
  if (self.guard_sizes_) self.asked_.push_back(size);
  if (!self.Admits(size)) return nullptr;
  return self.NewBlock(size);
}

int32_t TrackingMemory::Free(void* block) {
  TrackingMemory& self = Instance();
  if (!self.record_) return self.FreeUnrecorded(block);
  const std::lock_guard hold(self.lock_);
  ++self.calls_.frees;
  if (self.adopted_.erase(block) != 0) return 0;
  auto it = self.blocks_.find(block);
  if (it == self.blocks_.end()) {
    ++self.rogue_frees_;
    return 1;
  }
  if (self.refuse_frees_) return 1;
  self.blocks_.erase(it);
  ++self.frees_;
  std::free(block);
  return 0;
}

void* TrackingMemory::Resize(void* block, int32_t size) {
  TrackingMemory& self = Instance();
  if (!self.record_) return self.ResizeUnrecorded(block, size);
  const std::lock_guard hold(self.lock_);
  ++self.calls_.resizes;
  if (self.guard_sizes_) self.asked_.push_back(size);
  if (self.adopted_.contains(block)) return nullptr;
  auto it = self.blocks_.find(block);
  if (it == self.blocks_.end()) {
    ++self.rogue_frees_;
    return nullptr;
  }
  if (!self.Admits(size)) return nullptr;
  const int32_t old_size = it->second;
  // By default always move, so that no caller can keep a pointer into the old block.
  return self.move_on_resize_ ? self.MovedBlock(block, old_size, size)
                              : self.ResizedInPlace(block, old_size, size);
}

TrackingScope::TrackingScope() : previous_(&RoutedMemory()) {
  TrackingMemory::Instance().ResetCounters();
  RouteMemory(TrackingMemory::Instance().Manager());
}

TrackingScope::~TrackingScope() { RouteMemory(*previous_); }

HostString MakeRecord(std::string_view bytes) {
  HostString s{};
  FromBytes(&s, bytes);
  return s;
}

}  // namespace jek::testing
