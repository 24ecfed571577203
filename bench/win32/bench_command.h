/* SPDX-License-Identifier: MIT */
// The Windows benchmark: the host's reading loop (or with `write` its
// writing loop) timed through the real plug-in, with the blocks it obtains
// counted.
#pragma once

#include <cstdint>
#include <string>

#include "bench/win32/bench_managers.h"

namespace jek::wine_bench {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeRaised = 1;
inline constexpr int kExitFailed = 2;
// The blocks counted exceed their bound (tests/support/block_bounds.h).
inline constexpr int kExitOverBound = 3;

struct BenchOptions {
  std::string plugin;    // the plug-in DLL, UTF-8
  std::string playlist;  // the playlist timed, UTF-8
  int repeat = 5;        // timed passes, after one untimed
  bool write = false;    // time the writer on the playlist's entries instead of the reader
  Manager manager = Manager::kProcessHeap;  // the manager of the timed passes
  uint8_t strip_ext = 1;
  uint8_t use_ext_inf = 1;
};

// Loads the plug-in twice, each time under a manager published for that
// phase: under options.manager for options.repeat timed passes over the
// playlist (after one untimed pass) through the host library's
// PlaylistReader or PlaylistWriter, and as many with the exports called
// directly (the reader's only when no line raised); then under the counting
// tracking manager for one counted pass of the plug-in's blocks (over
// records made before it). The reader is set beside an SSE2 line split of
// the same bytes, timed the same way. Prints the figures and whether the
// counted blocks keep their bound; returns kExitOk, kExitOverBound when they
// do not, or kExitSomeRaised when lines raised (the reader's bound is then
// not judged: the host's line records are counted too). Throws FileError,
// and what the host library throws.
int RunBench(const BenchOptions& options);

}  // namespace jek::wine_bench
