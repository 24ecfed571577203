/* SPDX-License-Identifier: MIT */
// The unwind tables of a DLL that carries GCC's runtime inside, made known to
// the unwinder of that same runtime.
//
// The runtime's start-up code hands the DLL's tables (its .eh_frame section)
// to the shared runtime DLL libgcc_s_dw2-1.dll when that DLL is in the
// process already, and to the DLL's own unwinder only when it is not. The
// DLL's own C++ exceptions are thrown by its own unwinder, which then finds
// no frame of the DLL and ends the process. The entry point of every such DLL
// calls these, so that its own unwinder knows its frames whatever else the
// process has loaded, before or after it.
#pragma once

#include <windows.h>

namespace jek::boundary {

// At process attach, after the runtime's start-up code: registers the unwind
// tables of `module` (the DLL being loaded) with its own unwinder unless that
// unwinder finds the DLL's frames already. Gives false when they are not
// found even then (the DLL should refuse the load: its exceptions would end
// the process). A second call while registered changes nothing.
bool KnowOwnUnwindTables(HMODULE module) noexcept;

// At process detach, when the process goes on (not at its end, where other
// threads may have died holding the unwinder's lock): gives back what
// KnowOwnUnwindTables registered, if anything.
void ForgetOwnUnwindTables() noexcept;

}  // namespace jek::boundary
