/* SPDX-License-Identifier: MIT */
/* A stand-in for the C runtime's string.h (msvcrt.dll's): the functions the
   example hosts use, declared from the C standard. */
#ifndef JEK_MSVC_SDK_STRING_H
#define JEK_MSVC_SDK_STRING_H

#include <stddef.h>

__declspec(dllimport) void* __cdecl memcpy(void* to, const void* from, size_t size);
__declspec(dllimport) void* __cdecl memset(void* to, int byte, size_t size);
__declspec(dllimport) int __cdecl memcmp(const void* a, const void* b, size_t size);
__declspec(dllimport) size_t __cdecl strlen(const char* text);
__declspec(dllimport) int __cdecl strcmp(const char* a, const char* b);
__declspec(dllimport) char* __cdecl strrchr(const char* text, int c);
__declspec(dllimport) size_t __cdecl strcspn(const char* text, const char* reject);
__declspec(dllimport) char* __cdecl strstr(const char* text, const char* part);

#endif
