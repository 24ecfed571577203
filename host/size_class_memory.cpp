// SPDX-License-Identifier: MIT
#include "host/heap/size_class_heap.h"
#include "host/memory_functions.h"

namespace jek::host {
namespace {

// Made before main (no guard on each call) and outlives every plug-in.
constinit SizeClassHeap size_class_heap;

void* __stdcall SizeClassObtain(int32_t size) { return size_class_heap.Obtain(size); }

int32_t __stdcall SizeClassFree(void* block) { return size_class_heap.Free(block); }

void* __stdcall SizeClassResize(void* block, int32_t size) {
  return size_class_heap.Resize(block, size);
}

}  // namespace

const MemoryFunctions& SizeClassMemory() noexcept {
  static constexpr MemoryFunctions kFunctions{SizeClassObtain, SizeClassFree, SizeClassResize};
  return kFunctions;
}

}  // namespace jek::host
