/* SPDX-License-Identifier: MIT */
// The one way the plug-in's Windows layer sees the platform API.
//
// Only the files of boundary/ include this header; the portable core never
// sees a Windows declaration. WIN32_LEAN_AND_MEAN and STRICT come from the
// build (cmake/Win32.cmake).
#pragma once

// Lower case, so that the case-sensitive cross build finds it.
#include <windows.h>
