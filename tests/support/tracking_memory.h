// A memory manager for tests that records every block it hands out.
//
// New and grown bytes are filled with 0xA5 so that no code can rely on zeros;
// by default every resize moves the block, so stale pointers show up at once
// (under the sanitizers as use-after-free). A request can be made to fail on
// demand, a free of a block the manager does not own is refused and counted,
// and a test can guard the sizes asked for: record each one and refuse those
// above a ceiling without obtaining anything. Used by the unit, reliability
// and allocation tests and by the fuzzers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/host_string.h"
#include "core/memory_manager.h"

namespace jek::testing {

class TrackingMemory {
 public:
  // The one instance; the manager's functions are plain function pointers.
  static TrackingMemory& Instance();

  // The manager to route the plug-in's memory to.
  const MemoryManager& Manager() const noexcept;

  // Forgets the counters and the guarded sizes (not the live or adopted
  // blocks), cancels a planned failure, the refusal of frees and the ceiling,
  // and makes every resize move its block again.
  void ResetCounters();
  // Makes the n-th obtain or resize request from now on fail (1 = the next one);
  // 0 cancels. Only one failure is planned at a time.
  void FailRequest(int64_t nth);
  // Refuses every free from now on (true) or no longer (false).
  void RefuseFrees(bool refuse);
  // Moves every resized block (true, the default) or lets the C heap resize
  // it where it lies (false).
  void MoveOnResize(bool move) noexcept { move_on_resize_ = move; }
  // Forgets the sizes recorded so far; from now on records the size of every
  // obtain and resize request, and refuses (null) a request above `ceiling`
  // bytes without asking the C heap.
  void GuardSizes(int32_t ceiling);
  // The size of every obtain and resize request since GuardSizes, in order.
  const std::vector<int32_t>& Asked() const noexcept { return asked_; }
  // Lets the manager take a block it did not make, such as a record laid out
  // in reserved address space: freeing it only forgets it, and a resize of it
  // is refused.
  void Adopt(const void* block);

  // Blocks handed out or adopted and not yet freed.
  int64_t LiveBlocks() const noexcept {
    return static_cast<int64_t>(blocks_.size() + adopted_.size());
  }
  int64_t Requests() const noexcept { return requests_; }  // obtain + resize of our blocks
  int64_t Obtained() const noexcept { return obtained_; }  // blocks newly handed out
  int64_t Frees() const noexcept { return frees_; }
  int64_t RogueFrees() const noexcept { return rogue_frees_; }  // frees and resizes, not ours
  int64_t FailedRequests() const noexcept { return failed_; }
  // Requests for a size below 1 (which the plug-in promises never to make).
  int64_t BadSizes() const noexcept { return bad_sizes_; }
  // Every call of each kind that reached the manager, whatever its outcome.
  int64_t ObtainCalls() const noexcept { return obtain_calls_; }
  int64_t ResizeCalls() const noexcept { return resize_calls_; }
  int64_t FreeCalls() const noexcept { return free_calls_; }
  bool Owns(const void* block) const { return blocks_.contains(block); }
  // Size of a live block, 0 when not ours.
  int32_t BlockSize(const void* block) const;

 private:
  TrackingMemory() = default;
  static void* Obtain(int32_t size);
  static int32_t Free(void* block);
  static void* Resize(void* block, int32_t size);
  bool ShouldFail();
  // Counts an obtain or resize request of `size` bytes; false when it is to be
  // refused: a planned failure, a size below 1 or a size above the ceiling.
  bool Admits(int32_t size);
  void* NewBlock(int32_t size);
  void* MovedBlock(void* block, int32_t old_size, int32_t size);
  void* ResizedInPlace(void* block, int32_t old_size, int32_t size);

  std::unordered_map<const void*, int32_t> blocks_;
  std::unordered_set<const void*> adopted_;
  std::vector<int32_t> asked_;
  int64_t requests_ = 0, obtained_ = 0, frees_ = 0, rogue_frees_ = 0, failed_ = 0;
  int64_t bad_sizes_ = 0, obtain_calls_ = 0, resize_calls_ = 0, free_calls_ = 0;
  int64_t fail_at_ = 0;
  int32_t ceiling_ = INT32_MAX;
  bool guard_sizes_ = false;
  bool refuse_frees_ = false;
  bool move_on_resize_ = true;
};

// Routes the plug-in's memory to the tracking manager for a scope.
class TrackingScope {
 public:
  TrackingScope();
  ~TrackingScope();
  TrackingScope(const TrackingScope&) = delete;
  TrackingScope& operator=(const TrackingScope&) = delete;
  TrackingMemory& memory() { return TrackingMemory::Instance(); }

 private:
  const MemoryManager* previous_;
};

// A record with RefCount 1 holding `bytes`, as a host would pass it; the
// caller owns the reference. Null for the empty text.
HostString MakeRecord(std::string_view bytes);

// The bytes of a value as a std::string.
inline std::string Str(HostString s) { return std::string(View(s)); }

// Owns one reference in a test, released at the end of the scope.
class HeldText {
 public:
  HeldText() = default;
  explicit HeldText(std::string_view bytes) : value_(MakeRecord(bytes)) {}
  ~HeldText() { Release(&value_); }
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;
  HostString get() const { return value_; }
  HostString* var() { return &value_; }
  std::string str() const { return Str(value_); }

 private:
  HostString value_{};
};

}  // namespace jek::testing
