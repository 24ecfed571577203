// SPDX-License-Identifier: MIT
#include "tests/support/tracking_memory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace jek::testing {
namespace {

// Bytes that a C heap block can hold: at least what was asked for when it
// was made, so copying this many keeps every byte of the record.
std::size_t UsableSize(void* block) noexcept {
#ifdef _WIN32
  return _msize(block);
#else
  return malloc_usable_size(block);
#endif
}

// Lets the C heap resize a block where it lies when it can; realloc keeps
// every byte that fits.
void* ResizeInPlace(void* block, std::size_t /*kept*/, std::size_t bytes) noexcept {
  // `kept` is not needed, since realloc does its own copying; when it gives null, the old block is
  // still valid.
  return std::realloc(block, bytes);
}

}  // namespace

TrackingMemory& TrackingMemory::Instance() {
  static TrackingMemory memory;
  return memory;
}

const MemoryManager& TrackingMemory::Manager() const noexcept {
  // Plain functions without an object argument, so each of them finds its state through
  // Instance().
  static constexpr MemoryManager kManager{Obtain, Free, Resize};
  return kManager;
}

void TrackingMemory::ResetCounters() {
  const std::lock_guard hold(lock_);
  // The ledger's counts run on, and the getters subtract this reading: with 40 requests here and
  // 43 later, Requests() gives 3. The recording mode is left as it is.
  base_ = ledger_.Counts();
  ledger_.FailRequest(0);
  calls_ = {};
  bad_sizes_ = 0;
  refuse_frees_ = false;
  move_on_resize_ = true;
  guard_sizes_ = false;
  ceiling_ = INT32_MAX;
  asked_.clear();
}

void TrackingMemory::FailRequest(int64_t nth) {
  const std::lock_guard hold(lock_);
  ledger_.FailRequest(nth);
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
  // Adopted blocks are unknown to the ledger and are added here. The sum is not relative to the
  // last reset, so a test compares it with a reading taken at its own start.
  return ledger_.LiveBlocks() + static_cast<int64_t>(adopted_.size());
}

check::LedgerCounts TrackingMemory::Counted() const {
  const std::lock_guard hold(lock_);
  return ledger_.Counts() - base_;
}

// Takes a reference so that the value is read after the lock is taken; passed by value, it would
// be read before.
int64_t TrackingMemory::Read(const int64_t& counter) const {
  const std::lock_guard hold(lock_);
  return counter;
}

int64_t TrackingMemory::Requests() const { return Counted().requests; }
int64_t TrackingMemory::Obtained() const { return Counted().made; }
int64_t TrackingMemory::Frees() const { return Counted().freed; }
int64_t TrackingMemory::RogueFrees() const { return Counted().refused; }
int64_t TrackingMemory::FailedRequests() const { return Counted().failed; }
int64_t TrackingMemory::BadSizes() const { return Read(bad_sizes_); }

BlockCounts TrackingMemory::Calls() const {
  const std::lock_guard hold(lock_);
  return calls_;
}

// Asks the ledger alone, so an adopted block is not owned in this sense although LiveBlocks counts
// it.
bool TrackingMemory::Owns(const void* block) const { return ledger_.Owns(block); }

int32_t TrackingMemory::BlockSize(const void* block) const { return ledger_.BlockSize(block); }

bool TrackingMemory::Admits(int32_t size) {
  // A planned failure is due on the request whatever its size.
  const bool fail = ledger_.RequestFails();
  if (size < 1) {
    ++bad_sizes_;
    return false;
  }
  // The ceiling itself is still admitted: with 100, a request for 100 bytes passes and one for 101
  // is refused. The default of INT32_MAX refuses no size.
  return !fail && size <= ceiling_;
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
  // The old block is neither freed nor changed here, so the caller still holds it after a failed
  // resize.
  if (moved == nullptr) return nullptr;
  // The smaller size bounds the copy on both sides: a block with 24 usable bytes growing to 64
  // copies 24, and one shrinking to 10 copies 10.
  std::memcpy(moved, block, std::min(UsableSize(block), wanted));
  std::free(block);
  return moved;
}

void* TrackingMemory::Obtain(int32_t size) {
  TrackingMemory& self = Instance();
  // Tested before the lock is taken, so counting alone costs no locking; this relies on the mode
  // not being switched while a call runs.
  if (!self.record_) return self.ObtainUnrecorded(size);
  const std::lock_guard hold(self.lock_);
  ++self.calls_.obtains;
  // Noted before Admits decides, so Asked() also lists the sizes that were refused.
  if (self.guard_sizes_) self.asked_.push_back(size);
  if (!self.Admits(size)) return nullptr;
  return self.ledger_.NewBlock(size);
}

int32_t TrackingMemory::Free(void* block) {
  TrackingMemory& self = Instance();
  if (!self.record_) return self.FreeUnrecorded(block);
  const std::lock_guard hold(self.lock_);
  ++self.calls_.frees;
  // Looked up before the ledger, which did not make the block and would refuse it. A second free
  // of it finds nothing here and goes on to the ledger. RefuseFrees does not hold back an adopted
  // block.
  if (self.adopted_.erase(block) != 0) return 0;
  if (!self.ledger_.Accepts(block)) return 1;
  // Comes after the ownership test, so a foreign block is still told apart while frees are
  // refused. The refused block stays in the ledger and counts as live.
  if (self.refuse_frees_) return 1;
  self.ledger_.Free(block);
  return 0;
}

void* TrackingMemory::Resize(void* block, int32_t size) {
  TrackingMemory& self = Instance();
  if (!self.record_) return self.ResizeUnrecorded(block, size);
  const std::lock_guard hold(self.lock_);
  ++self.calls_.resizes;
  if (self.guard_sizes_) self.asked_.push_back(size);
  // Refused ahead of Accepts and Admits, so this resize neither counts as one of a foreign block
  // nor uses up a planned failure.
  if (self.adopted_.contains(block)) return nullptr;
  if (!self.ledger_.Accepts(block)) return nullptr;
  if (!self.Admits(size)) return nullptr;
  // By default always move, so that no caller can keep a pointer into the old block.
  return self.ledger_.Resize(
      block, size, self.move_on_resize_ ? &check::BlockLedger::MoveBlock : &ResizeInPlace);
}

// The current manager is remembered before the body routes to the new one. Only its address is
// kept, so it must outlive the scope.
TrackingScope::TrackingScope() : previous_(&RoutedMemory()) {
  TrackingMemory::Instance().ResetCounters();
  RouteMemory(TrackingMemory::Instance().Manager());
}

// Nested scopes undo themselves in reverse order. Blocks obtained inside should be freed before
// this runs, since later frees go to the previous manager.
TrackingScope::~TrackingScope() { RouteMemory(*previous_); }

// The reference passes to the caller with the returned value and is not released here; HeldText
// takes it over and releases it.
HostString MakeRecord(std::string_view bytes) {
  HostString s{};
  FromBytes(&s, bytes);
  return s;
}

}  // namespace jek::testing
