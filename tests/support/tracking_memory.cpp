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
  fail_at_ = 0;
  refuse_frees_ = false;
}

void TrackingMemory::FailRequest(int64_t nth) { fail_at_ = nth > 0 ? requests_ + nth : 0; }

void TrackingMemory::RefuseFrees(bool refuse) { refuse_frees_ = refuse; }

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

void* TrackingMemory::Obtain(int32_t size) {
  TrackingMemory& self = Instance();
  if (self.ShouldFail() || size <= 0) return nullptr;
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block == nullptr) return nullptr;
  std::memset(block, kFill, static_cast<std::size_t>(size));
  self.blocks_[block] = size;
  ++self.obtained_;
  return block;
}

int32_t TrackingMemory::Free(void* block) {
  TrackingMemory& self = Instance();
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
  auto it = self.blocks_.find(block);
  if (it == self.blocks_.end()) {
    ++self.rogue_frees_;
    return nullptr;
  }
  if (self.ShouldFail() || size <= 0) return nullptr;
  // Always move, so that no caller can keep a pointer into the old block.
  void* moved = std::malloc(static_cast<std::size_t>(size));
  if (moved == nullptr) return nullptr;
  const int32_t old_size = it->second;
  std::memset(moved, kFill, static_cast<std::size_t>(size));
  std::memcpy(moved, block, static_cast<std::size_t>(old_size < size ? old_size : size));
  self.blocks_.erase(it);
  std::free(block);
  self.blocks_[moved] = size;
  ++self.obtained_;
  ++self.frees_;
  return moved;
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
