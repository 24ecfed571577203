// SPDX-License-Identifier: MIT
// A plug-in with a fault the interface check must survive and report: its
// fourteen exports keep the calling convention (the others are
// quiet_exports.cpp's), but JEK_PL_In writes into the line it is given, which
// faults when the host passes a constant.
#include <cstdint>

extern "C" {

void __stdcall JEK_PL_In(uint32_t, char* line, char*, uint32_t, uint32_t) {
  // volatile: the store must happen although nothing reads it.
  if (line != nullptr) *static_cast<volatile char*>(line) = 'x';
}

}  // extern "C"
