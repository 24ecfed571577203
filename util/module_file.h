/* SPDX-License-Identifier: MIT */
// The file name of a loaded module, whatever its length, and files beside
// the program.
#pragma once

#include <string>
#include <string_view>

#include "util/windows_api.h"

namespace jek::util {

// The full file name of `module` (null: the program's own file), read into a
// buffer that grows until the whole name fits; empty when Windows gives none.
// Throws std::bad_alloc.
std::wstring ModuleFileName(HMODULE module);

// The full name of the file `name` in the folder that holds the running
// program (`name` alone when Windows gives no name for the program). Throws
// std::bad_alloc.
std::wstring BesideProgram(std::wstring_view name);

}  // namespace jek::util
