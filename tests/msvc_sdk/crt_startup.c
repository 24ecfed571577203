/* SPDX-License-Identifier: MIT */
/* What Microsoft's msvcrt.lib links into a console program besides the
   imports of msvcrt.dll, for the stand-in msvcrt.lib: the entry point (the
   arguments from __getmainargs, then main, then exit with its status), the
   stack probe that clang calls for a frame of more than a page, and the
   stack cookie of /GS. */
#include <stdlib.h>

typedef struct {
  int new_mode;
} StartupInfo;
__declspec(dllimport) int __cdecl __getmainargs(int* argc, char*** argv, char*** environment,
                                                int expand_wildcards, StartupInfo* info);
int main(int argc, char** argv);

void mainCRTStartup(void) {
  int argc = 0;
  char** argv = NULL;
  char** environment = NULL;
  StartupInfo info = {0};
  __getmainargs(&argc, &argv, &environment, 0, &info);
  exit(main(argc, argv));
}

/* _chkstk: called with the frame's size in EAX; touches each page of the
   frame in turn, from the top down, so that the guard page below the stack
   is met in order, then returns with ESP lowered by that size. */
__declspec(naked) void _chkstk(void) {
  __asm {
    push ecx
    lea ecx, [esp + 8] /* ESP before the call */
  next_page:
    cmp eax, 0x1000
    jb last_page
    sub ecx, 0x1000
    test [ecx], eax
    sub eax, 0x1000
    jmp next_page
  last_page:
    sub ecx, eax
    test [ecx], eax
    mov eax, esp /* the saved ECX, then the return address */
    mov esp, ecx
    mov ecx, [eax]
    mov eax, [eax + 4]
    jmp eax
  }
}

/* The stack cookie that /GS (the default of cl and clang-cl) stores in a
   frame with an array, and the check the compiler calls with the frame's
   copy (fastcall: in ECX) before the function returns. A real C runtime
   draws the cookie at start; a mismatch ends the process, as there
   (STATUS_STACK_BUFFER_OVERRUN). */
unsigned int __security_cookie = 0xBB40E64Eu;
void __fastcall __security_check_cookie(unsigned int cookie) {
  if (cookie != __security_cookie) exit((int)0xC0000409u);
}
