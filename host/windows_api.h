// The one place where the host side includes the Windows headers.
// WIN32_LEAN_AND_MEAN and STRICT come from the build (cmake/Win32.cmake).
#pragma once

#include <windows.h>
