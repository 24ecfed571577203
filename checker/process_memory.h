/* SPDX-License-Identifier: MIT */
// What a process holds: its memory, measured as the committed private
// regions summed from the address space and as the bytes in use in every heap
// of the process; and two probes of per-process tables that a leak fills up,
// the lowest free TLS index and the lowest free handle value.
#pragma once

#include <cstdint>

namespace jek::check {

struct ProcessMemory {
  uint64_t committed_private = 0;  // VirtualQuery: MEM_COMMIT and MEM_PRIVATE regions
  uint64_t heap_in_use = 0;        // HeapWalk over GetProcessHeaps: busy entries
  uint64_t next_tls_index = 0;     // what TlsAlloc gives now (given back at once)
  uint64_t next_handle = 0;        // the value of a new handle (closed at once)
};

// Measures now. HeapWalk locks each heap in turn, so no other thread of the
// process may be allocating while this runs. Never throws.
ProcessMemory MeasureProcessMemory() noexcept;

}  // namespace jek::check
