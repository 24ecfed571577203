// The library's entry point.
#include "boundary/library_lifecycle.h"
#include "boundary/windows_api.h"

// Called by the loader with the reason: process attach loads, process detach
// unloads, thread attach and detach touch nothing. Gives TRUE, or FALSE when
// loading failed (the loader then refuses the library).
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return jek::boundary::LoadLibrarySteps() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      jek::boundary::UnloadLibrarySteps();
      return TRUE;
    default:
      return TRUE;
  }
}
