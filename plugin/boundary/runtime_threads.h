/* SPDX-License-Identifier: MIT */
// The thread functions of the C++ runtime linked into the library.
//
// libgcc's unwinder and emulated thread-local storage and libstdc++'s
// exception allocator call eight POSIX thread functions. runtime_threads.cpp
// defines them over Win32 primitives, so that the toolchain's winpthreads is
// not linked in: it attaches a thread record, an event, a thread handle and a
// TLS index to the thread that loads the library and gives none of them back
// at unload, so every load/unload cycle leaked them and the host process
// aborted once the TLS indexes ran out (about the 1,080th load).
#pragma once

namespace jek::boundary {

// Runs the runtime's destructors for the calling thread's thread-local values
// (thread detach). Never throws.
void EndRuntimeThread() noexcept;

// At unload, after the last runtime use: the calling thread's destructors,
// then every TLS index given back. The values of other threads that are still
// running cannot be reached from here and stay behind. Never throws.
void ReleaseRuntimeThreads() noexcept;

}  // namespace jek::boundary
