// A memory manager over the process heap that counts its requests, for the
// block figures of plhost bench. The counters are plain: they are read and
// reset only while no plug-in call is running, and the plug-in is called from
// one thread.
#pragma once

#include <cstdint>

#include "host/memory_functions.h"

namespace jek::wine_bench {

struct BlockCounts {
  int64_t obtains = 0;  // blocks obtained (a resize of a null block included)
  int64_t resizes = 0;  // resizes of a block (moved or not)
  int64_t frees = 0;    // blocks given back (a resize to 0 included)
};

// The stdcall functions to publish: each forwards to ProcessHeapMemory() and
// counts the request.
const host::MemoryFunctions& CountingHeapMemory() noexcept;

// The requests counted since the last reset.
BlockCounts CountedBlocks() noexcept;
// Sets every counter to 0.
void ResetCountedBlocks() noexcept;

}  // namespace jek::wine_bench
