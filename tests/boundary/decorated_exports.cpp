// SPDX-License-Identifier: MIT
// A DLL with the fault that the export check must catch: functions exported
// through a .def and marked dllexport as well, which adds the decorated
// stdcall names to the export table.
#include <cstdint>

extern "C" __attribute__((dllexport)) int32_t __stdcall JEK_PL_Time() { return 0; }
extern "C" __attribute__((dllexport)) void __stdcall JEK_PL_Clear(uint32_t) {}
