/* SPDX-License-Identifier: MIT */
// Waiting until every thread of the test program has finished starting.
//
// GoogleTest on Windows starts a thread of its own to watch each thread that
// first uses its per-thread records (SCOPED_TRACE, a failed assertion): a
// short test program ends a moment later. Wine 8.0 crashes, with a
// segmentation fault of the Wine process, when a process ends while one of
// its threads is still starting (the thread takes the signal that stops it
// before Wine has set it up). A test program therefore waits for its
// threads to have started before it ends.
#pragma once

#include <cstdint>
#include <cstdio>

namespace jek::testing {

#ifdef _WIN32
// Waits until every thread of the process but the calling one has finished
// starting (run its thread attach notifications), or until `timeout_ms`
// milliseconds have passed; gives true when they all have, false on the
// timeout or when the threads cannot be listed. A thread created suspended
// and not resumed never starts. Does not throw.
bool WaitForThreadStarts(uint32_t timeout_ms) noexcept;
#endif

// What a test program's main returns: `status`, on Windows once every other
// thread of the process has started, elsewhere at once. A thread that has not
// started after ten seconds (one held suspended, say) is waited for no longer,
// and standard error says so, so that the program cannot hang at its end.
// Does not throw.
inline int SettledExitStatus(int status) noexcept {
#ifdef _WIN32
  constexpr uint32_t kLongestWaitMs = 10000;
  if (!WaitForThreadStarts(kLongestWaitMs)) {
    std::fputs("threads still starting after 10 s; the program ends without them\n", stderr);
  }
#endif
  return status;
}

}  // namespace jek::testing
