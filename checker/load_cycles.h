/* SPDX-License-Identifier: MIT */
// A run of cycles (loading and unloading the plug-in, threads that call it
// and end) measured for growth: the process is measured after each of the
// first and of the last cycles, and the highest reading of each probe at the
// start is compared with the highest at the end. The check runs a few hundred
// cycles, the stress tests as many as they are given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "checker/process_memory.h"

namespace jek::check {

// Growth from the first cycles to the last still taken for bookkeeping that
// settles in steps. Measured on the real plug-in under Wine: the heap in use
// at the end of 300 cycles is at most what it was at the start (0 bytes of
// growth in every run), while two 12-byte blocks leaked a cycle grow it by 24
// bytes a cycle. 1 KiB of heap fails a leak of 4 bytes a cycle over the 270
// cycles between the samples of the check's run. A leaked page shows in the
// committed memory within a few dozen cycles; TLS indexes and handles are
// tables with a lowest free entry that any leak moves every cycle.
inline constexpr uint64_t kHeapSlackBytes = 1024;
inline constexpr uint64_t kCommittedSlackBytes = uint64_t{256} * 1024;
inline constexpr uint64_t kTlsSlack = 4;
inline constexpr uint64_t kHandleSlack = 16;

// What a run measured: the highest of each probe over the first and over
// the last cycles (committed memory and heap: the highest reading; TLS
// index and handle: the highest value).
struct CycleGrowth {
  int64_t cycles = 0;  // cycles that ran
  ProcessMemory first, last;
};

// Runs cycle(i) for i = 0 .. cycles - 1, measuring the process after each
// of the first and the last `sampled` cycles; stops early when a cycle
// returns false. Never throws but what `cycle` throws.
CycleGrowth RunCycles(int64_t cycles, int64_t sampled, const std::function<bool(int64_t)>& cycle);

// What grew beyond its slack, one line each; empty when nothing did.
std::vector<std::string> GrowthBeyondSlack(const CycleGrowth& growth);

}  // namespace jek::check
