#include "bench/win32/bench_managers.h"

#include "bench/win32/size_class_heap.h"

namespace jek::wine_bench {
namespace {

// Made before main (no guard on each call) and outlives every plug-in the
// benchmark loads: a text fetched from the plug-in may be let go after the
// plug-in is unloaded.
constinit SizeClassHeap size_class_heap;

void* __stdcall SizeClassObtain(int32_t size) { return size_class_heap.Obtain(size); }

int32_t __stdcall SizeClassFree(void* block) { return size_class_heap.Free(block); }

void* __stdcall SizeClassResize(void* block, int32_t size) {
  return size_class_heap.Resize(block, size);
}

}  // namespace

std::vector<std::pair<std::string, Manager>> ManagerNames() {
  return {{"heap", Manager::kProcessHeap}, {"size-class", Manager::kSizeClass}};
}

const char* ManagerName(Manager manager) noexcept {
  return manager == Manager::kSizeClass ? "size-class" : "heap";
}

const host::MemoryFunctions& ManagerFunctions(Manager manager) noexcept {
  static constexpr host::MemoryFunctions kSizeClass{SizeClassObtain, SizeClassFree,
                                                    SizeClassResize};
  return manager == Manager::kSizeClass ? kSizeClass : host::ProcessHeapMemory();
}

}  // namespace jek::wine_bench
