/* SPDX-License-Identifier: MIT */
/* A stand-in for the Windows SDK's windows.h, for building the example hosts
   with clang in Microsoft's mode where no SDK is installed: the few types,
   constants and kernel32 functions the examples use, declared from the
   documented API (kernel32.lib is made from kernel32.def beside this
   folder). With Microsoft's SDK a host includes the real header instead. */
#ifndef JEK_MSVC_SDK_WINDOWS_H
#define JEK_MSVC_SDK_WINDOWS_H

#include <stddef.h>

typedef unsigned long DWORD;
typedef long LONG;
typedef int BOOL;
typedef unsigned long ULONG_PTR;
typedef unsigned long SIZE_T;
typedef void* HANDLE;
typedef struct HINSTANCE__* HMODULE;
typedef int(__stdcall* FARPROC)(void);

#define WINAPI __stdcall
#define WINBASEAPI __declspec(dllimport)

#define MEM_COMMIT 0x1000
#define MEM_RESERVE 0x2000
#define MEM_RELEASE 0x8000
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04

#define EXCEPTION_MAXIMUM_PARAMETERS 15
typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  struct _EXCEPTION_RECORD* ExceptionRecord;
  void* ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD;
typedef struct _EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  void* ContextRecord;
} EXCEPTION_POINTERS;

/* What a __except filter gives. */
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
/* The compiler's intrinsics, valid inside a filter. */
unsigned long __cdecl _exception_code(void);
void* __cdecl _exception_info(void);
#define GetExceptionCode _exception_code
#define GetExceptionInformation() ((EXCEPTION_POINTERS*)_exception_info())

WINBASEAPI HMODULE WINAPI LoadLibraryA(const char* file_name);
WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE module, const char* name);
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE module);
WINBASEAPI void* WINAPI VirtualAlloc(void* address, SIZE_T size, DWORD type, DWORD protect);
WINBASEAPI BOOL WINAPI VirtualProtect(void* address, SIZE_T size, DWORD protect, DWORD* old);
WINBASEAPI BOOL WINAPI VirtualFree(void* address, SIZE_T size, DWORD type);
WINBASEAPI HANDLE WINAPI GetProcessHeap(void);
WINBASEAPI void* WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
WINBASEAPI void* WINAPI HeapReAlloc(HANDLE heap, DWORD flags, void* block, SIZE_T size);
WINBASEAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, void* block);
WINBASEAPI LONG WINAPI InterlockedIncrement(LONG volatile* addend);
WINBASEAPI LONG WINAPI InterlockedDecrement(LONG volatile* addend);

#endif
