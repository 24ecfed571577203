/* SPDX-License-Identifier: MIT */
// The one place where the host side includes the Windows headers.
// The library is built with WIN32_LEAN_AND_MEAN and STRICT defined for every
// file; a host may include these headers with or without them.
#pragma once

#include <windows.h>
