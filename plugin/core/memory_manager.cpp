// SPDX-License-Identifier: MIT
#include "core/memory_manager.h"

#include <cstdlib>
#include <limits>

#include "core/errors.h"

namespace jek {
namespace {

void* HeapObtain(int32_t size) { return std::malloc(static_cast<std::size_t>(size)); }

// std::free reports no result, so this manager never refuses a block.
int32_t HeapFree(void* block) {
  std::free(block);
  return 0;
}

void* HeapResize(void* block, int32_t size) {
  return std::realloc(block, static_cast<std::size_t>(size));
}

constexpr MemoryManager kPrivateHeap{HeapObtain, HeapFree, HeapResize};

const MemoryManager* routed = &kPrivateHeap;

constexpr int64_t kLargestBlock = std::numeric_limits<int32_t>::max();

}  // namespace

const MemoryManager& PrivateHeapManager() noexcept { return kPrivateHeap; }

void RouteMemory(const MemoryManager& manager) noexcept { routed = &manager; }

const MemoryManager& RoutedMemory() noexcept { return *routed; }

void* ObtainBlock(int64_t size) {
  if (size <= 0) return nullptr;
  // Tested before the cast, which would turn 2147483648 into -2147483648.
  if (size > kLargestBlock) RaiseOutOfMemory();
  void* block = routed->obtain(static_cast<int32_t>(size));
  if (block == nullptr) RaiseOutOfMemory();
  return block;
}

void FreeBlock(void* block) {
  if (block == nullptr) return;
  if (routed->free(block) != 0) RaiseInvalidPointer();
}

void* ResizeBlock(void* block, int64_t size) {
  if (block == nullptr) return ObtainBlock(size);
  // Keeps size 0 from reaching realloc, whose result for it varies between C libraries.
  if (size <= 0) {
    FreeBlock(block);
    return nullptr;
  }
  if (size > kLargestBlock) RaiseOutOfMemory();
  void* moved = routed->resize(block, static_cast<int32_t>(size));
  if (moved == nullptr) RaiseOutOfMemory();
  return moved;
}

}  // namespace jek
