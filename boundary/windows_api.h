// The one way the plug-in's Windows layer sees the platform API.
//
// Only the files of boundary/ include this header; the portable core never
// sees a Windows declaration.
#pragma once

// Leave out the rarely used parts of the API (sockets, cryptography, OLE...) and
// make handle types distinct, so that mixing up an HMODULE and an HWND is a
// compile error. Defined once, here, before the first Windows header.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef STRICT
#define STRICT
#endif

// Lower case, so that the case-sensitive cross build finds it.
#include <windows.h>
