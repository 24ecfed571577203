// SPDX-License-Identifier: MIT
// A plug-in that passes every call on to the real one (JEK_PL_M3U.dll in its
// own folder) and holds its host at one call, so that a test can act at a
// known point of a run (change IN, press Ctrl-C, kill the process) instead
// of hoping to meet the run there. The environment chooses the call:
//   JEK_GATE_EXPORT  the export, named without JEK_PL_ ("In" when unset);
//   JEK_GATE_CALL    which of its calls, from 1 (unset: none is held);
//   JEK_GATE_DIR     a folder (relative to the host's working folder, or a
//                    Windows path), where the gate tells and is told.
// At that call the gate makes the file `reached` in the folder, holding the
// host's process id in decimal, and waits, before it passes the call on,
// until it is released:
//   - by a file `go` in the folder, or
//   - by Ctrl-C or Ctrl-Break, once every console control handler of the
//     process has run (the host's own among them). Windows calls them one
//     after another on one control thread, the last registered first: the
//     gate registers a handler when it is reached, which notes that thread
//     and hands the event on, and the gate waits for the thread to end.
//     Not when JEK_GATE_DEAF is set (to anything): then the call held is
//     one that Ctrl-C cannot end, as a plug-in call that never returns.
// A process killed while it is held needs no release.
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <string>

#include "host/plugin_exports.h"
#include "host/windows_api.h"
#include "tests/support/plugin_beside.h"
#include "util/environment.h"

namespace {

using jek::host::kExportTable;
using jek::host::PluginExports;

// Raised when the gate cannot do what the environment asks: the host then
// fails the run with the code, and no test's verdict rests on a gate that
// held nothing.
constexpr DWORD kGateBroken = 0xE0006A7E;

[[noreturn]] void Broken() {
  RaiseException(kGateBroken, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  for (;;) Sleep(INFINITE);  // (RaiseException does not return a noncontinuable exception)
}

struct GatePlace {
  std::size_t export_index = kExportTable.size();  // none
  long call = 0;
  std::wstring folder;
  bool deaf = false;  // to Ctrl-C
};

HMODULE g_self = nullptr;
HMODULE g_real = nullptr;
PluginExports g_exports{};
GatePlace g_place;
long g_calls = 0;  // of the export held; its host calls from one thread
std::atomic<HANDLE> g_control_thread{nullptr};

GatePlace PlaceFromEnvironment() {
  GatePlace place;
  const std::wstring call = jek::util::EnvironmentVariable(L"JEK_GATE_CALL");
  if (call.empty()) return place;
  place.call = std::wcstol(call.c_str(), nullptr, 10);
  std::wstring name = jek::util::EnvironmentVariable(L"JEK_GATE_EXPORT");
  if (name.empty()) name = L"In";
  for (std::size_t i = 0; i < kExportTable.size(); ++i) {
    const std::string full = kExportTable[i].name;
    if (std::wstring(full.begin() + 7, full.end()) == name) place.export_index = i;
  }
  place.folder = jek::util::EnvironmentVariable(L"JEK_GATE_DIR");
  place.deaf = !jek::util::EnvironmentVariable(L"JEK_GATE_DEAF").empty();
  if (place.call < 1 || place.export_index == kExportTable.size() || place.folder.empty()) {
    Broken();
  }
  if (place.folder.back() != L'\\' && place.folder.back() != L'/') place.folder += L'\\';
  return place;
}

// The real plug-in and the place of the gate, at the first call (not in
// DllMain, under the loader's lock).
const PluginExports& Real() {
  if (g_real == nullptr) {
    g_real = jek::test::LoadPluginBeside(g_self, &g_exports);
    if (g_real == nullptr) Broken();
    g_place = PlaceFromEnvironment();
  }
  return g_exports;
}

// Called on the control thread before the handlers registered earlier: notes
// the thread, whose end means that they all ran, and hands the event on.
BOOL WINAPI NoteControlThread(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
    HANDLE none = nullptr;
    if (thread != nullptr && !g_control_thread.compare_exchange_strong(none, thread)) {
      CloseHandle(thread);
    }
  }
  return FALSE;
}

// `reached`, made whole under another name first, so that whoever sees it
// reads the process id.
void TellReached() {
  const std::wstring making = g_place.folder + L"reached.making";
  HANDLE file = CreateFileW(making.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Broken();
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  CloseHandle(file);
  if (!wrote || written != pid.size()) Broken();
  if (!MoveFileExW(making.c_str(), (g_place.folder + L"reached").c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    Broken();
  }
}

void Hold() {
  if (!g_place.deaf && !SetConsoleCtrlHandler(NoteControlThread, TRUE)) Broken();
  TellReached();
  const std::wstring go = g_place.folder + L"go";
  for (;;) {
    if (HANDLE thread = g_control_thread.exchange(nullptr)) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      break;
    }
    if (GetFileAttributesW(go.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(10);
  }
  if (!g_place.deaf) SetConsoleCtrlHandler(NoteControlThread, FALSE);
}

// Called first by every export, with its index in kExportTable.
const PluginExports& Enter(std::size_t index) {
  const PluginExports& real = Real();
  if (index == g_place.export_index && ++g_calls == g_place.call) Hold();
  return real;
}

// The index of an export in kExportTable, by its field.
#define JEK_INDEX(name) (offsetof(PluginExports, name) / sizeof(void*))

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) g_self = self;
  // Unloaded by its host: the real one goes too, while the host's manager is
  // still there for it to leave.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && g_real != nullptr) {
    FreeLibrary(g_real);
  }
  return TRUE;
}

int32_t __stdcall JEK_PL_Time() { return Enter(JEK_INDEX(Time)).Time(); }
void __stdcall JEK_PL_PlayLitsInfo(uint32_t a, int32_t duration, uint32_t b, uint32_t c,
                                   char* text) {
  Enter(JEK_INDEX(PlayLitsInfo)).PlayLitsInfo(a, duration, b, c, text);
}
void __stdcall JEK_PL_DllInfo(char** out) { Enter(JEK_INDEX(DllInfo)).DllInfo(out); }
void __stdcall JEK_PL_OutSave(char** out) { Enter(JEK_INDEX(OutSave)).OutSave(out); }
void __stdcall JEK_PL_InSave(uint32_t a, char* path, char* title, char* ext) {
  Enter(JEK_INDEX(InSave)).InSave(a, path, title, ext);
}
void __stdcall JEK_PL_Ext(char** out, uint32_t format) { Enter(JEK_INDEX(Ext)).Ext(out, format); }
void __stdcall JEK_PL_About(char** out) { Enter(JEK_INDEX(About)).About(out); }
uint32_t __stdcall JEK_PL_Count() { return Enter(JEK_INDEX(Count)).Count(); }
void __stdcall JEK_PL_ExtInfo(char** out, uint32_t format) {
  Enter(JEK_INDEX(ExtInfo)).ExtInfo(out, format);
}
void __stdcall JEK_PL_Info(char** out) { Enter(JEK_INDEX(Info)).Info(out); }
void __stdcall JEK_PL_Clear(uint32_t a) { Enter(JEK_INDEX(Clear)).Clear(a); }
void __stdcall JEK_PL_Out_2(char** out) { Enter(JEK_INDEX(Out_2)).Out_2(out); }
void __stdcall JEK_PL_Out_1(char** out) { Enter(JEK_INDEX(Out_1)).Out_1(out); }
void __stdcall JEK_PL_In(uint32_t a, char* line, char* ext, uint32_t strip, uint32_t use) {
  Enter(JEK_INDEX(In)).In(a, line, ext, strip, use);
}

}  // extern "C"
