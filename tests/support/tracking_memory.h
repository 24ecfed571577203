// A memory manager for tests that records every block it hands out.
//
// New and grown bytes are filled with 0xA5 so that no code can rely on zeros;
// every resize moves the block, so stale pointers show up at once (under the
// sanitizers as use-after-free). A request can be made to fail on demand, and
// a free of a block the manager does not own is refused and counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/host_string.h"
#include "core/memory_manager.h"

namespace jek::testing {

class TrackingMemory {
 public:
  static TrackingMemory& Instance();

  const MemoryManager& Manager() const noexcept;

  // Forgets the counters (not the live blocks) and cancels a planned failure.
  void ResetCounters();
  // Makes the n-th obtain or resize request from now on fail (1 = the next one);
  // 0 cancels. Only one failure is planned at a time.
  void FailRequest(int64_t nth);
  // Refuses every free from now on (true) or no longer (false).
  void RefuseFrees(bool refuse);

  int64_t LiveBlocks() const noexcept { return static_cast<int64_t>(blocks_.size()); }
  int64_t Requests() const noexcept { return requests_; }  // obtain + resize
  int64_t Obtained() const noexcept { return obtained_; }  // blocks newly handed out
  int64_t Frees() const noexcept { return frees_; }
  int64_t RogueFrees() const noexcept { return rogue_frees_; }  // refused, not ours
  int64_t FailedRequests() const noexcept { return failed_; }
  bool Owns(const void* block) const { return blocks_.count(block) != 0; }
  // Size of a live block, 0 when not ours.
  int32_t BlockSize(const void* block) const;

 private:
  TrackingMemory() = default;
  static void* Obtain(int32_t size);
  static int32_t Free(void* block);
  static void* Resize(void* block, int32_t size);
  bool ShouldFail();

  std::unordered_map<const void*, int32_t> blocks_;
  int64_t requests_ = 0, obtained_ = 0, frees_ = 0, rogue_frees_ = 0, failed_ = 0;
  int64_t fail_at_ = 0;
  bool refuse_frees_ = false;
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
