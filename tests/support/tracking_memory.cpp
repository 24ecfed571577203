#include "tests/support/tracking_memory.h"

#include <cstdlib>
#include <cstring>

namespace jek::testing {
namespace {

constexpr unsigned char kFill = 0xA5;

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
  requests_ = obtained_ = frees_ = rogue_frees_ = failed_ = 0;
  bad_sizes_ = obtain_calls_ = resize_calls_ = free_calls_ = 0;
  fail_at_ = 0;
  refuse_frees_ = false;
  move_on_resize_ = true;
  guard_sizes_ = false;
  ceiling_ = INT32_MAX;
  asked_.clear();
}

void TrackingMemory::FailRequest(int64_t nth) { fail_at_ = nth > 0 ? requests_ + nth : 0; }

void TrackingMemory::RefuseFrees(bool refuse) { refuse_frees_ = refuse; }

void TrackingMemory::GuardSizes(int32_t ceiling) {
  asked_.clear();
  guard_sizes_ = true;
  ceiling_ = ceiling;
}

void TrackingMemory::Adopt(const void* block) { adopted_.insert(block); }

int32_t TrackingMemory::BlockSize(const void* block) const {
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

void* TrackingMemory::NewBlock(int32_t size) {
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block == nullptr) return nullptr;
  std::memset(block, kFill, static_cast<std::size_t>(size));
  blocks_[block] = size;
  ++obtained_;
  return block;
}

void* TrackingMemory::MovedBlock(void* block, int32_t old_size, int32_t size) {
  void* moved = NewBlock(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, static_cast<std::size_t>(old_size < size ? old_size : size));
  blocks_.erase(block);
  std::free(block);
  ++frees_;
  return moved;
}

void* TrackingMemory::ResizedInPlace(void* block, int32_t old_size, int32_t size) {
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
  blocks_[resized] = size;
  return resized;
}

void* TrackingMemory::Obtain(int32_t size) {
  TrackingMemory& self = Instance();
  ++self.obtain_calls_;
  if (self.guard_sizes_) self.asked_.push_back(size);
  if (!self.Admits(size)) return nullptr;
  return self.NewBlock(size);
}

int32_t TrackingMemory::Free(void* block) {
  TrackingMemory& self = Instance();
  ++self.free_calls_;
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
  ++self.resize_calls_;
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
