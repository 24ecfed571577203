// The one place where the host side includes the Windows headers.
//
// WIN32_LEAN_AND_MEAN keeps out the rarely used parts (winsock, OLE, ...) that
// slow the build and clash with standard names; STRICT gives every handle kind
// its own type so that an HMODULE cannot be passed where an HWND is meant.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef STRICT
#define STRICT
#endif
#include <windows.h>
