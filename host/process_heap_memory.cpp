// SPDX-License-Identifier: MIT
#include "host/memory_functions.h"
#include "host/windows_api.h"

namespace jek::host {
namespace {

void* __stdcall HeapObtain(int32_t size) {
  if (size <= 0) return nullptr;
  return HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(size));
}

int32_t __stdcall HeapRelease(void* block) {
  if (block == nullptr) return 0;
  // HeapValidate first: HeapFree of a foreign block is undefined on Windows,
  // while the protocol asks for a refusal.
  if (!HeapValidate(GetProcessHeap(), 0, block)) return 1;
  return HeapFree(GetProcessHeap(), 0, block) ? 0 : 1;
}

void* __stdcall HeapResize(void* block, int32_t size) {
  if (block == nullptr) return HeapObtain(size);
  if (size <= 0) {
    HeapRelease(block);
    return nullptr;
  }
  return HeapReAlloc(GetProcessHeap(), 0, block, static_cast<SIZE_T>(size));
}

}  // namespace

const MemoryFunctions& ProcessHeapMemory() noexcept {
  static constexpr MemoryFunctions kFunctions{HeapObtain, HeapRelease, HeapResize};
  return kFunctions;
}

}  // namespace jek::host
