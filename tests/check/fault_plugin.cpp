// SPDX-License-Identifier: MIT
// A plug-in whose JEK_PL_In does to the host's process what no guard can
// catch, chosen by the name it is loaded under:
//   fault_raise.dll  raises a structured exception of a code no host expects;
//   fault_hang.dll   never returns;
//   fault_heap.dll   ends the process as Windows does on a corrupted heap;
//   fault_refuse.dll refuses the load: its entry point returns FALSE.
// The check must turn each into the FAIL line of the check that called it and
// still print its summary. The other exports are quiet_exports.cpp's.
#include <cstdint>
#include <cwchar>
#include <iterator>

#include "host/windows_api.h"

namespace {

enum class Fault { kNone, kRaise, kHang, kHeap, kRefuse };

Fault g_fault = Fault::kNone;

Fault FaultOf(HMODULE self) {
  // As long as the longest name Windows has; a cut name is no fault's name.
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(self, path, static_cast<DWORD>(std::size(path)));
  if (length == 0 || length == std::size(path)) return Fault::kNone;
  const wchar_t* name = std::wcsrchr(path, L'\\');
  name = name == nullptr ? path : name + 1;
  if (_wcsicmp(name, L"fault_raise.dll") == 0) return Fault::kRaise;
  if (_wcsicmp(name, L"fault_hang.dll") == 0) return Fault::kHang;
  if (_wcsicmp(name, L"fault_heap.dll") == 0) return Fault::kHeap;
  if (_wcsicmp(name, L"fault_refuse.dll") == 0) return Fault::kRefuse;
  return Fault::kNone;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_fault = FaultOf(self);
  return reason == DLL_PROCESS_ATTACH && g_fault == Fault::kRefuse ? FALSE : TRUE;
}

void __stdcall JEK_PL_In(uint32_t, char*, char*, uint32_t, uint32_t) {
  switch (g_fault) {
    case Fault::kRaise:
      RaiseException(0xE0001234, EXCEPTION_NONCONTINUABLE, 0, nullptr);
      break;
    case Fault::kHang:
      for (;;) Sleep(1000);
    case Fault::kHeap:
      TerminateProcess(GetCurrentProcess(), 0xC0000374);
      break;
    case Fault::kNone:
    case Fault::kRefuse:
      break;
  }
}

}  // extern "C"
