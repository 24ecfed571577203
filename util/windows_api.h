/* SPDX-License-Identifier: MIT */
// The one place where util/ includes the Windows headers (the build defines
// WIN32_LEAN_AND_MEAN and STRICT for every file). util/ needs nothing of the
// host library, which is built on it.
#pragma once

#include <windows.h>
