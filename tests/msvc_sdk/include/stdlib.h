/* SPDX-License-Identifier: MIT */
/* A stand-in for the C runtime's stdlib.h (msvcrt.dll's): the functions the
   example hosts use, declared from the C standard. */
#ifndef JEK_MSVC_SDK_STDLIB_H
#define JEK_MSVC_SDK_STDLIB_H

#include <stddef.h>

__declspec(dllimport) void* __cdecl malloc(size_t size);
__declspec(dllimport) void __cdecl free(void* block);
__declspec(dllimport) void __cdecl exit(int status);

#endif
