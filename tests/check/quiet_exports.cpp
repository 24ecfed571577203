// SPDX-License-Identifier: MIT
// The exports of the test plug-ins other than JEK_PL_In, which each of them
// defines with its fault: they keep the calling convention and do nothing.
#include <cstdint>

extern "C" {

int32_t __stdcall JEK_PL_Time() { return 0; }
void __stdcall JEK_PL_PlayLitsInfo(uint32_t, int32_t, uint32_t, uint32_t, char*) {}
void __stdcall JEK_PL_DllInfo(char**) {}
void __stdcall JEK_PL_OutSave(char**) {}
void __stdcall JEK_PL_InSave(uint32_t, char*, char*, char*) {}
void __stdcall JEK_PL_Ext(char**, uint32_t) {}
void __stdcall JEK_PL_About(char**) {}
uint32_t __stdcall JEK_PL_Count() { return 1; }
void __stdcall JEK_PL_ExtInfo(char**, uint32_t) {}
void __stdcall JEK_PL_Info(char**) {}
void __stdcall JEK_PL_Clear(uint32_t) {}
void __stdcall JEK_PL_Out_2(char**) {}
void __stdcall JEK_PL_Out_1(char**) {}

}  // extern "C"
