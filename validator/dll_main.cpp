// SPDX-License-Identifier: MIT
// The validator's entry point: the publication is checked at load, which
// is refused when the plug-in would refuse it; unload by the host unloads
// the plug-in checked. At the end of the process nothing is done: the
// plug-in gets its own detach. The validator carries GCC's runtime inside:
// its unwinder knows the validator's frames first (a refused load is
// followed by the process detach, which undoes that).
#include "boundary/own_unwind_tables.h"
#include "host/windows_api.h"
#include "validator/validator_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    return jek::boundary::KnowOwnUnwindTables(self) && jek::validator::Load(self) ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    jek::validator::Unload();
    jek::boundary::ForgetOwnUnwindTables();
  }
  return TRUE;
}
