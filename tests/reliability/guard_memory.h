// A memory manager for the tests of the length arithmetic. It hands out small
// blocks from the C heap, refuses every request above a ceiling without
// obtaining anything, and records the size of every request, so that a test
// can show that no size that wrapped around was ever asked for.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/memory_manager.h"

namespace jek::reliability {

class GuardMemory {
 public:
  // The one instance; the manager's functions are plain function pointers.
  static GuardMemory& Instance();

  // The manager to route the plug-in's memory to.
  const MemoryManager& Manager() const noexcept;

  // Forgets the sizes recorded so far; from now on a request above `ceiling`
  // bytes is refused (null) without asking the C heap.
  void Reset(int32_t ceiling) noexcept;
  // The size of every obtain and resize request since Reset, in order.
  const std::vector<int32_t>& Asked() const noexcept { return asked_; }

  // Lets the manager take a block it did not make, such as a record laid out
  // in reserved address space: freeing it only forgets it, and a resize of it
  // is refused.
  void Adopt(const void* block);

  // Blocks handed out or adopted and not yet freed.
  int64_t LiveBlocks() const noexcept {
    return static_cast<int64_t>(own_.size() + adopted_.size());
  }
  // Frees and resizes of blocks that are neither the manager's nor adopted.
  int64_t RogueCalls() const noexcept { return rogue_calls_; }

 private:
  GuardMemory() = default;
  static void* Obtain(int32_t size);
  static int32_t Free(void* block);
  static void* Resize(void* block, int32_t size);

  std::unordered_set<const void*> own_;
  std::unordered_set<const void*> adopted_;
  std::vector<int32_t> asked_;
  int32_t ceiling_ = 0;
  int64_t rogue_calls_ = 0;
};

// Routes the plug-in's memory to the guard manager for a scope.
class GuardScope {
 public:
  // Routes to the guard manager; the destructor restores the previous routing.
  GuardScope() noexcept;
  ~GuardScope();
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  const MemoryManager* previous_;
};

}  // namespace jek::reliability
