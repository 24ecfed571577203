// The file name of a loaded module, whatever its length.
#pragma once

#include <string>

#include "host/windows_api.h"

namespace jek::host {

// The full file name of `module` (null: the program's own file), read into a
// buffer that grows until the whole name fits; empty when Windows gives none.
// Throws std::bad_alloc.
std::wstring ModuleFileName(HMODULE module);

}  // namespace jek::host
