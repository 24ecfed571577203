/* SPDX-License-Identifier: MIT */
// Probes for the parts of an entry's cost that jek_wine_bench reports beside
// the loops: a manager's obtain-and-free pair and one locked increment, each
// timed over many repetitions in the benchmark's own process.
#pragma once

#include <cstdint>

#include "host/memory_functions.h"

namespace jek::wine_bench {

// Seconds for `pairs` obtains of `size` bytes through `memory`, each freed
// at once, called through the function pointers as the plug-in calls them.
// Throws std::bad_alloc when an obtain gives null.
double ManagerPairSeconds(const host::MemoryFunctions& memory, int32_t size, int64_t pairs);

// Seconds for `count` locked increments of one counter (each waits for the
// one before, as the reference counts of one record do). Never throws.
double LockedIncrementSeconds(int64_t count) noexcept;

}  // namespace jek::wine_bench
