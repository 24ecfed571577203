/*
 * Counts each request in one shared record, then forwards it to the process heap and returns that
 * heap's answer unchanged.
 */
#include "bench/win32/bench_memory.h"

namespace jek::wine_bench {
namespace {

BlockCounts counts;

void* __stdcall CountedObtain(int32_t size) {
  // Counted before the call, so an obtain that fails is counted too.
  ++counts.obtains;
  return host::ProcessHeapMemory().obtain(size);
}

int32_t __stdcall CountedFree(void* block) {
  if (block != nullptr) ++counts.frees;
  return host::ProcessHeapMemory().free(block);
}

void* __stdcall CountedResize(void* block, int32_t size) {
  // The block is tested before the size: a null block with size 0 counts as an obtain, a real
  // block with size 0 as a free.
  if (block == nullptr) {
    ++counts.obtains;
  } else if (size <= 0) {
    ++counts.frees;
  } else {
    ++counts.resizes;
  }
  return host::ProcessHeapMemory().resize(block, size);
}

}  // namespace

const host::MemoryFunctions& CountingHeapMemory() noexcept {
  static constexpr host::MemoryFunctions kFunctions{CountedObtain, CountedFree, CountedResize};
  return kFunctions;
}

BlockCounts CountedBlocks() noexcept { return counts; }

void ResetCountedBlocks() noexcept { counts = {}; }

}  // namespace jek::wine_bench
