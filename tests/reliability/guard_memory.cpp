/*
 * Keeps two sets of blocks, those it obtained from the C heap and those it adopted, and looks each
 * block up before freeing or resizing it. The static functions reach that state through Instance,
 * and GuardScope switches the routing to them and back.
 */
#include "tests/reliability/guard_memory.h"

#include <cstdlib>

namespace jek::reliability {

GuardMemory& GuardMemory::Instance() {
  static GuardMemory memory;
  return memory;
}

const MemoryManager& GuardMemory::Manager() const noexcept {
  static constexpr MemoryManager kManager{Obtain, Free, Resize};
  return kManager;
}

void GuardMemory::Reset(int32_t ceiling) noexcept {
  // Blocks still alive stay registered, so they can be freed after a reset.
  asked_.clear();
  ceiling_ = ceiling;
}

void GuardMemory::Adopt(const void* block) { adopted_.insert(block); }

void* GuardMemory::Obtain(int32_t size) {
  GuardMemory& self = Instance();
  // Recorded before the checks, so refused sizes are listed too.
  self.asked_.push_back(size);
  if (size < 1 || size > self.ceiling_) return nullptr;
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block != nullptr) self.own_.insert(block);
  return block;
}

int32_t GuardMemory::Free(void* block) {
  GuardMemory& self = Instance();
  if (self.adopted_.erase(block) != 0) return 0;
  if (self.own_.erase(block) == 0) {
    ++self.rogue_calls_;
    return 1;
  }
  std::free(block);
  return 0;
}

void* GuardMemory::Resize(void* block, int32_t size) {
  GuardMemory& self = Instance();
  self.asked_.push_back(size);
  if (self.adopted_.count(block) != 0) return nullptr;
  if (self.own_.count(block) == 0) {
    ++self.rogue_calls_;
    return nullptr;
  }
  if (size < 1 || size > self.ceiling_) return nullptr;
  void* moved = std::realloc(block, static_cast<std::size_t>(size));
  // A failed realloc leaves the old block valid, so it stays registered.
  if (moved == nullptr) return nullptr;
  self.own_.erase(block);
  self.own_.insert(moved);
  return moved;
}

// The previous manager is noted before the routing changes.
GuardScope::GuardScope() noexcept : previous_(&RoutedMemory()) {
  RouteMemory(GuardMemory::Instance().Manager());
}

GuardScope::~GuardScope() { RouteMemory(*previous_); }

}  // namespace jek::reliability
