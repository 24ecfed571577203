#include "bench/support/counting_memory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace jek::bench {
namespace {

BlockCounts counts;

void* Obtain(int32_t size) {
  ++counts.obtains;
  return std::malloc(static_cast<std::size_t>(size));
}

int32_t Free(void* block) {
  ++counts.frees;
  std::free(block);
  return 0;
}

void* ResizeInPlace(void* block, int32_t size) {
  ++counts.resizes;
  return std::realloc(block, static_cast<std::size_t>(size));
}

void* ResizeByMoving(void* block, int32_t size) {
  ++counts.resizes;
  const auto wanted = static_cast<std::size_t>(size);
  void* moved = std::malloc(wanted);
  if (moved == nullptr) return nullptr;
  // The usable size is at least what was asked for when the block was made,
  // so every byte of the record is copied.
  std::memcpy(moved, block, std::min(malloc_usable_size(block), wanted));
  std::free(block);
  return moved;
}

constexpr MemoryManager kGrowInPlace{Obtain, Free, ResizeInPlace};
constexpr MemoryManager kMoving{Obtain, Free, ResizeByMoving};

}  // namespace

const BlockCounts& CurrentBlockCounts() noexcept { return counts; }
void ResetBlockCounts() noexcept { counts = {}; }

const MemoryManager& GrowInPlaceManager() noexcept { return kGrowInPlace; }
const MemoryManager& MovingManager() noexcept { return kMoving; }

}  // namespace jek::bench
