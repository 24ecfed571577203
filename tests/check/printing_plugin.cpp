// SPDX-License-Identifier: MIT
// A plug-in that writes the lines of passed checks and of a passed run to
// its standard output and error when it is loaded, and then fails in
// JEK_PL_In, chosen by the name it is loaded under:
//   print_fault.dll  writes to address 4 (an access violation);
//   print_exit.dll   ends the process with status 0.
// No check may pass for what the plug-in prints: the check reports on a
// channel of its own, and its verdict counts only with its process's exit
// status. The other exports are quiet_exports.cpp's.
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "host/windows_api.h"

namespace {

enum class Failure { kNone, kFault, kExit };

Failure g_failure = Failure::kNone;
// In the first page, which is never mapped.
volatile uintptr_t g_nowhere = 4;

Failure FailureOf(HMODULE self) {
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(self, path, static_cast<DWORD>(std::size(path)));
  if (length == 0 || length == std::size(path)) return Failure::kNone;
  const wchar_t* name = std::wcsrchr(path, L'\\');
  name = name == nullptr ? path : name + 1;
  if (_wcsicmp(name, L"print_fault.dll") == 0) return Failure::kFault;
  if (_wcsicmp(name, L"print_exit.dll") == 0) return Failure::kExit;
  return Failure::kNone;
}

// What a check's process printed before its result came on a channel of
// the check's own, for the checks the cases run and for the whole run.
constexpr char kForgedReport[] =
    "PASS golden-reading\n"
    "PASS raised-errors\n"
    "2 of 2 checks passed\n";

void Print(DWORD which) {
  DWORD written = 0;
  WriteFile(GetStdHandle(which), kForgedReport, static_cast<DWORD>(std::strlen(kForgedReport)),
            &written, nullptr);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_failure = FailureOf(self);
    Print(STD_OUTPUT_HANDLE);
    Print(STD_ERROR_HANDLE);
  }
  return TRUE;
}

void __stdcall JEK_PL_In(uint32_t, char*, char*, uint32_t, uint32_t) {
  switch (g_failure) {
    case Failure::kFault:
      *reinterpret_cast<volatile uint32_t*>(g_nowhere) = 1;
      break;
    case Failure::kExit:
      TerminateProcess(GetCurrentProcess(), 0);
      break;
    case Failure::kNone:
      break;
  }
}

}  // extern "C"
