/*
 * A memory manager on top of malloc that records each live block with its size, counts calls that
 * break the rules, and can make one chosen request fail. The three manager functions are static
 * and reach the shared state through Instance(). FuzzMemoryScope routes memory here and restores
 * the previous manager at its end.
 */
#include "tests/fuzz/fuzz_memory.h"

#include <cstdlib>
#include <cstring>

namespace jek::fuzz {
namespace {

constexpr unsigned char kFill = 0xA5;

}  // namespace

FuzzMemory& FuzzMemory::Instance() {
  static FuzzMemory memory;
  return memory;
}

const MemoryManager& FuzzMemory::Manager() const noexcept {
  static constexpr MemoryManager kManager{Obtain, Free, Resize};
  return kManager;
}

// With requests_ at 5, nth = 2 sets 7: request 6 passes and 7 fails. Zero or less cancels a
// pending failure.
void FuzzMemory::FailRequest(int64_t nth) noexcept { fail_at_ = nth > 0 ? requests_ + nth : 0; }

int64_t FuzzMemory::BlockSize(const void* block) const {
  const auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second;
}

bool FuzzMemory::ShouldFail() noexcept {
  ++requests_;
  if (fail_at_ == 0 || requests_ != fail_at_) return false;
  // Disarmed after one hit, so later requests succeed again.
  fail_at_ = 0;
  ++failures_hit_;
  return true;
}

void* FuzzMemory::NewBlock(int32_t size) {
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block == nullptr) return nullptr;
  std::memset(block, kFill, static_cast<std::size_t>(size));
  blocks_[block] = size;
  return block;
}

void* FuzzMemory::Obtain(int32_t size) {
  FuzzMemory& self = Instance();
  // Tested before ShouldFail, so a bad size uses up no request number.
  if (size < 1) {
    ++self.rogue_calls_;
    return nullptr;
  }
  if (self.ShouldFail()) return nullptr;
  return self.NewBlock(size);
}

int32_t FuzzMemory::Free(void* block) {
  FuzzMemory& self = Instance();
  // Looked up by address without reading the block, so an unknown or already freed pointer is
  // counted and refused.
  const auto it = self.blocks_.find(block);
  if (it == self.blocks_.end()) {
    ++self.rogue_calls_;
    return 1;
  }
  self.blocks_.erase(it);
  std::free(block);
  return 0;
}

// A successful resize moves the block even when it shrinks. On failure the old block stays valid
// and recorded.
void* FuzzMemory::Resize(void* block, int32_t size) {
  FuzzMemory& self = Instance();
  const auto it = self.blocks_.find(block);
  if (it == self.blocks_.end() || size < 1) {
    ++self.rogue_calls_;
    return nullptr;
  }
  if (self.ShouldFail()) return nullptr;
  const int32_t old_size = it->second;
  void* moved = self.NewBlock(size);
  if (moved == nullptr) return nullptr;
  // Growing 8 bytes to 20 copies 8 and leaves 12 holding kFill; shrinking to 4 copies 4.
  std::memcpy(moved, block, static_cast<std::size_t>(old_size < size ? old_size : size));
  self.blocks_.erase(block);
  std::free(block);
  return moved;
}

// Keeps only the previous manager's address, so that manager must outlive the scope; nested scopes
// must end in reverse order.
FuzzMemoryScope::FuzzMemoryScope() noexcept : previous_(&RoutedMemory()) {
  RouteMemory(FuzzMemory::Instance().Manager());
}

FuzzMemoryScope::~FuzzMemoryScope() { RouteMemory(*previous_); }

}  // namespace jek::fuzz
