// The fuzzers' own memory manager: it records every block it hands out, can
// fail a chosen request, fills new bytes with 0xA5 and moves every resized
// block, so that stale pointers and reliance on zeros show up at once.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/memory_manager.h"

namespace jek::fuzz {

class FuzzMemory {
 public:
  // The one instance; the manager's functions are plain function pointers.
  static FuzzMemory& Instance();

  // The manager to route the plug-in's memory to.
  const MemoryManager& Manager() const noexcept;

  // Makes the n-th obtain or resize request from now on fail (1 = the next);
  // 0 cancels a planned failure.
  void FailRequest(int64_t nth) noexcept;
  // How many planned failures have been handed out so far.
  int64_t FailuresHit() const noexcept { return failures_hit_; }

  // Blocks handed out and not yet freed.
  int64_t LiveBlocks() const noexcept { return static_cast<int64_t>(blocks_.size()); }
  // Size of a live block, 0 when the block is not ours.
  int64_t BlockSize(const void* block) const;
  // Frees and resizes of blocks that are not ours, and requests for a size
  // below 1 (which the plug-in promises never to make).
  int64_t RogueCalls() const noexcept { return rogue_calls_; }

 private:
  FuzzMemory() = default;
  static void* Obtain(int32_t size);
  static int32_t Free(void* block);
  static void* Resize(void* block, int32_t size);
  bool ShouldFail() noexcept;
  void* NewBlock(int32_t size);

  std::unordered_map<const void*, int32_t> blocks_;
  int64_t requests_ = 0;
  int64_t fail_at_ = 0;
  int64_t failures_hit_ = 0;
  int64_t rogue_calls_ = 0;
};

// Routes the plug-in's memory to the fuzzers' manager for a scope.
class FuzzMemoryScope {
 public:
  // Routes to the fuzzers' manager; the destructor restores the previous routing.
  FuzzMemoryScope() noexcept;
  ~FuzzMemoryScope();
  FuzzMemoryScope(const FuzzMemoryScope&) = delete;
  FuzzMemoryScope& operator=(const FuzzMemoryScope&) = delete;

 private:
  const MemoryManager* previous_;
};

}  // namespace jek::fuzz
