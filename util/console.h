/* SPDX-License-Identifier: MIT */
// Whether a standard handle is a console, which takes UTF-16 text of its own
// (WriteConsoleW) where a file or a pipe takes bytes.
#pragma once

#include "util/windows_api.h"

namespace jek::util {

inline bool IsConsole(HANDLE handle) noexcept {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace jek::util
