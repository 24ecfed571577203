/* SPDX-License-Identifier: MIT */
// The three block operations of a memory manager as the plug-in reaches them
// through the published record: plain stdcall functions, so that a host in any
// language can supply them.
#pragma once

#include <cstdint>

namespace jek::host {

struct MemoryFunctions {
  // A new block of at least `size` bytes, or null when no memory is left.
  void*(__stdcall* obtain)(int32_t size);
  // 0 when the block was freed; non-zero when it does not belong to the manager.
  int32_t(__stdcall* free)(void* block);
  // The block grown or shrunk to `size` bytes, possibly moved, its first bytes
  // kept; null when no memory is left (the old block then stays valid). A null
  // block is obtained anew; a size of 0 or less frees the block and gives null.
  void*(__stdcall* resize)(void* block, int32_t size);
};

// The default manager: the process heap (HeapAlloc / HeapFree / HeapReAlloc).
// Never fails to exist; the functions are thread-safe.
const MemoryFunctions& ProcessHeapMemory() noexcept;

// A size-class heap of the host library's own, one for the process, made
// before main and never destroyed, so that a text fetched from a plug-in may
// be let go after the plug-in is unloaded: several times faster than the
// process heap for the small blocks of a playlist. Thread-safe.
const MemoryFunctions& SizeClassMemory() noexcept;

}  // namespace jek::host
