/* SPDX-License-Identifier: MIT */
/* A stand-in for the C runtime's stdio.h (msvcrt.dll's), for building the
   example hosts with clang in Microsoft's mode where no SDK is installed:
   the functions the examples use, declared from the C standard, and the
   streams as msvcrt.dll lays them out (msvcrt.lib is made from msvcrt.def
   beside this folder). */
#ifndef JEK_MSVC_SDK_STDIO_H
#define JEK_MSVC_SDK_STDIO_H

#include <stddef.h>

typedef struct _iobuf {
  char* _ptr;
  int _cnt;
  char* _base;
  int _flag;
  int _file;
  int _charbuf;
  int _bufsiz;
  char* _tmpfname;
} FILE;

__declspec(dllimport) FILE* __cdecl __iob_func(void);
#define stdin (&__iob_func()[0])
#define stdout (&__iob_func()[1])
#define stderr (&__iob_func()[2])

__declspec(dllimport) int __cdecl printf(const char* format, ...);
__declspec(dllimport) int __cdecl fprintf(FILE* stream, const char* format, ...);
__declspec(dllimport) int __cdecl fputs(const char* text, FILE* stream);
__declspec(dllimport) int __cdecl putchar(int c);
__declspec(dllimport) FILE* __cdecl fopen(const char* name, const char* mode);
__declspec(dllimport) char* __cdecl fgets(char* buffer, int size, FILE* stream);
__declspec(dllimport) int __cdecl feof(FILE* stream);
__declspec(dllimport) int __cdecl fclose(FILE* stream);
__declspec(dllimport) int __cdecl remove(const char* name);

#endif
