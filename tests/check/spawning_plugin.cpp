// SPDX-License-Identifier: MIT
// A plug-in whose JEK_PL_In starts, at its first call in a process (a check
// loads it many times), sleeper.exe from its own folder, a process that
// never ends, and lets it inherit every handle it can (the host's standard
// output and error among them); chosen by the
// name it is loaded under, JEK_PL_In then
//   spawn_hang.dll    never returns;
//   spawn_return.dll  returns.
// The check must end each check's processes, the plug-in's own among them,
// at its time limit or when the check is done, and never wait for them.
// A sleeper that cannot be started raises 0xE0005EE9, so that no case
// passes without one. The other exports are quiet_exports.cpp's.
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <string>

#include "host/windows_api.h"

namespace {

constexpr DWORD kNoSleeper = 0xE0005EE9;

// Set in the process's environment once the sleeper runs, which outlives
// the plug-in's unloads.
constexpr wchar_t kStarted[] = L"JEK_SLEEPER_STARTED";

HMODULE g_self = nullptr;
bool g_hang = false;

std::wstring OwnPath() {
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(g_self, path, static_cast<DWORD>(std::size(path)));
  return std::wstring(path, length < std::size(path) ? length : 0);
}

void StartSleeper() {
  const std::wstring self = OwnPath();
  std::wstring command = L"\"" + self.substr(0, self.find_last_of(L'\\') + 1) + L"sleeper.exe\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    RaiseException(kNoSleeper, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = self;
    const std::wstring path = OwnPath();
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    g_hang = _wcsicmp(name.c_str(), L"spawn_hang.dll") == 0;
  }
  return TRUE;
}

void __stdcall JEK_PL_In(uint32_t, char*, char*, uint32_t, uint32_t) {
  if (GetEnvironmentVariableW(kStarted, nullptr, 0) == 0) {
    StartSleeper();
    SetEnvironmentVariableW(kStarted, L"1");
  }
  if (g_hang) {
    for (;;) Sleep(1000);
  }
}

}  // extern "C"
