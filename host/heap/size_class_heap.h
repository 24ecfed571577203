/* SPDX-License-Identifier: MIT */
// A fast memory manager of the kind a host application brings: blocks of up
// to kLargestSmall bytes come from per-size-class free lists carved out of
// 64 KiB chunks, larger ones from the C heap. Portable; SizeClassMemory()
// (host/memory_functions.h) publishes one as stdcall functions, which plhost
// and jek_wine_bench give the plug-in.
//
// Every block carries an 8-byte header in front of it: a tag that says
// whether the block is a live small one, a live large one or freed, and its
// size class or its size. A free or resize of a block whose tag is not a live
// one (a block freed before, or one the heap did not make but whose header
// can be read) is refused. Each size class has a lock of its own (one
// exchange to take it), so that host and plug-in threads may share the heap;
// large blocks take the C heap's lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace jek::host {

class SizeClassHeap {
 public:
  // The largest request served from a size class; larger ones go to the C heap.
  static constexpr int32_t kLargestSmall = 1016;

  SizeClassHeap() noexcept = default;
  // Gives every chunk back to the C heap: the small blocks still live are then
  // gone; large ones stay with the C heap.
  ~SizeClassHeap();
  SizeClassHeap(const SizeClassHeap&) = delete;
  SizeClassHeap& operator=(const SizeClassHeap&) = delete;

  // A new block of at least `size` bytes, 8-byte aligned; null when `size` is
  // below 1 or no memory is left. Never throws.
  void* Obtain(int32_t size) noexcept;
  // 0 when `block` was freed, and for null (nothing to free); 1 when it is no
  // live block of this heap. Never throws.
  int32_t Free(void* block) noexcept;
  // `block` grown or shrunk to `size` bytes, its first bytes up to the smaller
  // size kept: in place while the size stays within the block's class, moved
  // otherwise. Null block: obtains. Size below 1: frees and gives null. Null
  // when no memory is left (the block then stays valid) or when `block` is no
  // live block of this heap. Never throws.
  void* Resize(void* block, int32_t size) noexcept;
  // The bytes `block` can hold (at least what was asked for); 0 when it is
  // no live block of this heap. Never throws.
  int32_t Capacity(const void* block) const noexcept;

 private:
  static constexpr int kClassStep = 16;  // bytes between the strides of two classes
  static constexpr int kClasses = (kLargestSmall + 8) / kClassStep;
  static constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

  struct FreeBlock {
    FreeBlock* next;
  };
  // One size class: its free list, the unused end of its newest chunk, its
  // chunks (linked through their first bytes) and its lock.
  struct SizeClass {
    FreeBlock* free = nullptr;
    char* carve = nullptr;
    char* carve_end = nullptr;
    void* chunks = nullptr;
    std::atomic<bool> busy{false};
  };

  void* ObtainSmall(int index) noexcept;
  void FreeSmall(void* block, int index) noexcept;
  void* ObtainLarge(int32_t size) noexcept;
  // Gives the block to a new one of `size` bytes, copying `keep` bytes.
  void* Move(void* block, int32_t keep, int32_t size) noexcept;

  SizeClass classes_[kClasses];
};

}  // namespace jek::host
