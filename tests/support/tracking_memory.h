/* SPDX-License-Identifier: MIT */
// The memory manager of every test, fuzzer and benchmark: routed to natively,
// published to the DLL under Wine (tracking_functions.h).
//
// While it records blocks (the default) it keeps every block it hands out in
// a block ledger (checker/ledger/block_ledger.h):
// new and grown bytes are filled with 0xA5 so that no code can rely on zeros;
// by default every resize moves the block, so stale pointers show up at once
// (under the sanitizers as use-after-free). A request can be made to fail on
// demand, a free of a block the manager does not own is refused and counted,
// and a test can guard the sizes asked for: record each one and refuse those
// above a ceiling without obtaining anything. Recording is thread-safe: the
// Wine tests publish this manager to the plug-in while host threads run.
//
// Without recording (the benchmarks' counting) it only counts the calls and
// hands the blocks to the C heap, so that a timing measures the plug-in and
// not the bookkeeping; resizes then move or grow in place as MoveOnResize says.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "checker/ledger/block_ledger.h"
#include "core/host_string.h"
#include "core/memory_manager.h"

namespace jek::testing {

// Calls that reached the manager, by kind, whatever their outcome.
struct BlockCounts {
  int64_t obtains = 0;  // obtain requests
  int64_t resizes = 0;  // resize requests
  int64_t frees = 0;    // free requests

  // The calls made between two readings (`later` - `earlier`).
  friend BlockCounts operator-(const BlockCounts& later, const BlockCounts& earlier) noexcept {
    return {later.obtains - earlier.obtains, later.resizes - earlier.resizes,
            later.frees - earlier.frees};
  }
};

class TrackingMemory {
 public:
  // The one instance; the manager's functions are plain function pointers.
  static TrackingMemory& Instance();

  TrackingMemory(const TrackingMemory&) = delete;
  TrackingMemory& operator=(const TrackingMemory&) = delete;

  // The manager to route the plug-in's memory to.
  const MemoryManager& Manager() const noexcept;

  // Records every block (true, the default) or only counts the calls and
  // passes the blocks to the C heap (false). Switched only while no block of
  // the other mode is live and no call is running; without recording the
  // manager is for one thread, plans no failure and refuses no free.
  void RecordBlocks(bool record) noexcept { record_ = record; }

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
  void MoveOnResize(bool move);
  // Forgets the sizes recorded so far; from now on records the size of every
  // obtain and resize request, and refuses (null) a request above `ceiling`
  // bytes without asking the C heap.
  void GuardSizes(int32_t ceiling);
  // The size of every obtain and resize request since GuardSizes, in order.
  std::vector<int32_t> Asked() const;
  // Lets the manager take a block it did not make, such as a record laid out
  // in reserved address space: freeing it only forgets it, and a resize of it
  // is refused.
  void Adopt(const void* block);

  // Blocks handed out or adopted and not yet freed.
  int64_t LiveBlocks() const;
  int64_t Requests() const;        // obtain + resize of our blocks, failed ones included
  int64_t Obtained() const;        // blocks newly handed out (a moving resize included)
  int64_t Frees() const;           // blocks given back (a moving resize included)
  int64_t RogueFrees() const;      // frees and resizes of blocks not ours
  int64_t FailedRequests() const;  // requests answered with null on plan
  // Requests for a size below 1 (which the plug-in promises never to make).
  int64_t BadSizes() const;
  // Every call of each kind that reached the manager, in either mode.
  BlockCounts Calls() const;
  bool Owns(const void* block) const;
  // Size of a live block, 0 when not ours.
  int32_t BlockSize(const void* block) const;

 private:
  TrackingMemory() noexcept : ledger_(0) {}
  static void* Obtain(int32_t size);
  static int32_t Free(void* block);
  static void* Resize(void* block, int32_t size);
  // The same without recording: C heap blocks, only the calls counted.
  void* ObtainUnrecorded(int32_t size);
  int32_t FreeUnrecorded(void* block);
  void* ResizeUnrecorded(void* block, int32_t size);
  // Counts an obtain or resize request of `size` bytes; false when it is to be
  // refused: a planned failure, a size below 1 or a size above the ceiling.
  // Lock held.
  bool Admits(int32_t size);
  // What the ledger counted since ResetCounters.
  check::LedgerCounts Counted() const;
  // Reads one counter under the lock.
  int64_t Read(const int64_t& counter) const;

  // The recorded blocks, without a guard behind them: a block ends where the
  // request did, so that the sanitizers see a write past it.
  check::BlockLedger ledger_;
  // Held for the whole of each recorded call; guards the members that follow.
  mutable std::mutex lock_;
  check::LedgerCounts base_;  // the ledger's counts at ResetCounters
  std::unordered_set<const void*> adopted_;
  std::vector<int32_t> asked_;
  BlockCounts calls_;
  int64_t bad_sizes_ = 0;
  int32_t ceiling_ = INT32_MAX;
  bool guard_sizes_ = false;
  bool refuse_frees_ = false;
  bool move_on_resize_ = true;
  bool record_ = true;
};

// Routes the plug-in's memory to the tracking manager for a scope.
class TrackingScope {
 public:
  // Resets the counters (ResetCounters) and routes; the destructor routes back.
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
