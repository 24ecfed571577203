// SPDX-License-Identifier: MIT
#include "checker/process_memory.h"

#include "host/windows_api.h"

namespace jek::check {
namespace {

// Takes four readings of the calling process: two by walking its memory, two by acquiring a
// resource, noting its number and giving it back. The helpers share no state, and
// MeasureProcessMemory gathers their results.
uint64_t CommittedPrivate() noexcept {
  uint64_t total = 0;
  const char* address = nullptr;
  MEMORY_BASIC_INFORMATION region{};
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;  // the top of the address space
    address = next;
  }
  return total;
}

uint64_t HeapInUse() noexcept {
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  uint64_t total = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    // A null lpData makes HeapWalk start at the first entry, and later calls continue from what
    // the last one stored. It is therefore zeroed once per heap, outside the loop.
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

uint64_t NextTlsIndex() noexcept {
  const DWORD index = TlsAlloc();
  // With no index free, TLS_OUT_OF_INDEXES itself is returned, the largest DWORD.
  if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
  return index;
}

uint64_t NextHandle() noexcept {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return 0;
  CloseHandle(event);
  return reinterpret_cast<uintptr_t>(event);
}

}  // namespace

ProcessMemory MeasureProcessMemory() noexcept {
  return {CommittedPrivate(), HeapInUse(), NextTlsIndex(), NextHandle()};
}

}  // namespace jek::check
