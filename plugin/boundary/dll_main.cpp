// SPDX-License-Identifier: MIT
// The library's entry point.
#include "boundary/library_lifecycle.h"
#include "boundary/own_unwind_tables.h"
#include "boundary/runtime_threads.h"
#include "boundary/windows_api.h"

// The run-time library's own names, hence reserved ones.
namespace __gnu_cxx {  // NOLINT(bugprone-reserved-identifier)
// libstdc++'s: frees the emergency exception pool (about 19 KiB) that its
// static initialisation took from the C heap, which nothing else gives back.
void __freeres() noexcept;  // NOLINT(bugprone-reserved-identifier)
}  // namespace __gnu_cxx

// Called by the loader with the reason: process attach loads, process detach
// unloads, thread attach and detach touch no plug-in state (a detaching thread
// only gives back the runtime's thread-local values). Gives TRUE, or FALSE when
// loading failed (the loader then refuses the library). The library's own
// unwinder knows its frames before anything of it can throw.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // A refused load is followed by the process detach, which undoes both.
      return jek::boundary::KnowOwnUnwindTables(instance) && jek::boundary::LoadLibrarySteps()
                 ? TRUE
                 : FALSE;
    case DLL_PROCESS_DETACH:
      jek::boundary::UnloadLibrarySteps();
      // The runtime's own per-load state, which would otherwise stay behind in
      // the host with every load/unload cycle. When the whole process is ending
      // (reserved is set) the other threads are already gone, perhaps inside
      // the runtime's locks, and the process's memory goes with it: leave it.
      if (reserved == nullptr) {
        jek::boundary::ReleaseRuntimeThreads();
        __gnu_cxx::__freeres();
        jek::boundary::ForgetOwnUnwindTables();
      }
      return TRUE;
    case DLL_THREAD_DETACH:
      jek::boundary::EndRuntimeThread();
      return TRUE;
    default:
      return TRUE;
  }
}
