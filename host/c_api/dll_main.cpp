// SPDX-License-Identifier: MIT
// The entry point of jek_host_c.dll: it carries GCC's runtime inside, whose
// unwinder must know the DLL's frames before any of its calls throws (the
// C functions turn the library's exceptions into error codes). Nothing else
// happens at load or unload; at the end of the process nothing is done.
#include "boundary/own_unwind_tables.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) return jek::boundary::KnowOwnUnwindTables(self) ? TRUE : FALSE;
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) jek::boundary::ForgetOwnUnwindTables();
  return TRUE;
}
