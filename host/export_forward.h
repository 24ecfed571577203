/* SPDX-License-Identifier: MIT */
// The forwarder of a loaded module's export: the export table entry that
// names a function of another DLL ("OTHER.Function") instead of code of its
// own. GetProcAddress gives no address for a forwarded export whose DLL
// cannot be loaded, as for one that is missing; this tells the two apart.
#pragma once

#include <optional>
#include <string>

#include "host/windows_api.h"

namespace jek::host {

// The forwarder text of the export `name` of `module` ("absent.JEK_PL_Time",
// "absent.#12"); none when `module` exports no such name or exports it as
// code. Reads the module's headers as the loader mapped them. Throws
// std::bad_alloc.
std::optional<std::string> ExportForwarder(HMODULE module, const char* name);

// The DLL a forwarder names: "absent.JEK_PL_Time" gives "absent.dll".
// Throws std::bad_alloc.
std::string ForwardedDll(const std::string& forwarder);

}  // namespace jek::host
