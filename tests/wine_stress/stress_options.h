/* SPDX-License-Identifier: MIT */
// The sizes of the stress runs. The defaults are the short versions that run
// under ctest; scripts/stress-long.sh passes the long ones on the command line.
#pragma once

#include <cstdint>
#include <string>

namespace jek::stress {

struct StressOptions {
  int64_t cycles = 300;         // load/unload cycles in one process
  int64_t rounds = 20000;       // retain/release rounds of each host thread
  int32_t threads = 8;          // host threads sharing the plug-in's records
  int32_t session_entries = 4;  // entries of the playlist session failed in turn
  int64_t exit_runs = 10;       // runs of the host that ends with the plug-in loaded, each way
  std::string plugin;           // another build of the DLL; empty: this build's
};

// The options in force (defaults until ParseStressOptions changed them).
StressOptions& Options() noexcept;

// Takes --cycles=N, --rounds=N, --threads=N, --session-entries=N, --exit-runs=N and
// --plugin=PATH from argv (after GoogleTest has taken its own) into
// Options(). Returns false and leaves a message in *error for an unknown
// argument or a bad number.
bool ParseStressOptions(int argc, char** argv, const char** error);

}  // namespace jek::stress
