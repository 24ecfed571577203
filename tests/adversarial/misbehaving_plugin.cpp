// SPDX-License-Identifier: MIT
// A plug-in that passes every call on to the real one (JEK_PL_M3U.dll in its
// own folder) but for one export, which misbehaves in one way. Both are
// chosen by the name it is loaded under, "misbehaving-EXPORT-WAY.dll":
//   EXPORT  the export's name without JEK_PL_ ("Out_1", "In");
//   WAY     "text"  hands out a value that points at no record (an out text);
//           "long"  hands out a record whose length runs past readable memory;
//           "raise" raises a structured exception of a code no host expects;
//           "object" raises the plug-in's error exception with an error
//                   object that points at nothing;
//           "fault" writes through a null pointer (an access violation);
//           "cdecl" (JEK_PL_In only) returns as a __cdecl function does,
//                   leaving its 20 bytes of arguments on the stack.
// Any other name misbehaves nowhere.
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "abi/shared_abi.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"
#include "tests/support/plugin_beside.h"

namespace {

using jek::host::kExportTable;
using jek::host::PluginExports;

enum class Way { kNone, kText, kLong, kRaise, kObject, kFault, kCdecl };

struct Misbehaviour {
  std::size_t export_index = kExportTable.size();  // none
  Way way = Way::kNone;
};

Misbehaviour g_misbehaviour;
HMODULE g_self = nullptr;
HMODULE g_real = nullptr;
PluginExports g_exports{};

// The way of misbehaving that the last part of the file name names.
Way WayNamed(const std::wstring& way) {
  return way == L"text"     ? Way::kText
         : way == L"long"   ? Way::kLong
         : way == L"raise"  ? Way::kRaise
         : way == L"object" ? Way::kObject
         : way == L"fault"  ? Way::kFault
         : way == L"cdecl"  ? Way::kCdecl
                            : Way::kNone;
}

Misbehaviour MisbehaviourOf(HMODULE self) {
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(self, path, 32768);
  if (length == 0 || length == 32768) return {};
  const wchar_t* name = std::wcsrchr(path, L'\\');
  std::wstring file(name == nullptr ? path : name + 1);
  const std::wstring prefix = L"misbehaving-";
  if (file.rfind(prefix, 0) != 0 || file.size() < prefix.size() + 4) return {};
  file = file.substr(prefix.size(), file.size() - prefix.size() - 4);  // without ".dll"
  const std::size_t dash = file.rfind(L'-');
  if (dash == std::wstring::npos) return {};
  Misbehaviour m;
  m.way = WayNamed(file.substr(dash + 1));
  for (std::size_t i = 0; i < kExportTable.size(); ++i) {
    const std::string full = kExportTable[i].name;
    if (std::wstring(full.begin() + 7, full.end()) == file.substr(0, dash)) m.export_index = i;
  }
  return m;
}

// The real plug-in, loaded at the first call (not in DllMain, under the
// loader's lock).
const PluginExports& Real() {
  if (g_real == nullptr) {
    g_real = jek::test::LoadPluginBeside(g_self, &g_exports);
    if (g_real == nullptr) RaiseException(0xE0000404, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  return g_exports;
}

// A record header whose Length runs past the end of its committed page into
// one that is only reserved.
char* LongRecord() {
  static char* value = nullptr;
  if (value == nullptr) {
    auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS));
    VirtualAlloc(pages, 4096, MEM_COMMIT, PAGE_READWRITE);
    const int32_t header[2] = {1, 100000};
    std::memcpy(pages + 4096 - 64, header, sizeof header);
    value = pages + 4096 - 64 + 8;
  }
  return value;
}

// Raises or faults when export `index` is the one that does; called first
// by every export.
void Enter(std::size_t index) {
  if (index != g_misbehaviour.export_index) return;
  if (g_misbehaviour.way == Way::kRaise) {
    RaiseException(0xE0001234, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  if (g_misbehaviour.way == Way::kObject) {
    const ULONG_PTR parameters[2] = {0, 0x10};  // the address raised at, the error object
    RaiseException(jek::abi::kErrorExceptionCode, EXCEPTION_NONCONTINUABLE, 2, parameters);
  }
  if (g_misbehaviour.way == Way::kFault) {
    // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): the access violation this way is for
    *static_cast<volatile int*>(nullptr) = 1;
  }
}

// After the real export filled `out`: a bad value in its place when export
// `index` hands out bad texts.
void Leave(std::size_t index, char** out) {
  if (index != g_misbehaviour.export_index) return;
  if (g_misbehaviour.way == Way::kText) *out = reinterpret_cast<char*>(uintptr_t{0x10});
  if (g_misbehaviour.way == Way::kLong) *out = LongRecord();
}

// The index of an export in kExportTable, by its field.
#define JEK_INDEX(name) (offsetof(PluginExports, name) / sizeof(void*))

}  // namespace

extern "C" {

// Whether JEK_PL_In returns as a __cdecl function (the stub below reads it).
bool g_in_is_cdecl = false;

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = self;
    g_misbehaviour = MisbehaviourOf(self);
    g_in_is_cdecl =
        g_misbehaviour.way == Way::kCdecl && g_misbehaviour.export_index == JEK_INDEX(In);
  }
  // Unloaded by its host: the real one goes too, while the host's manager is
  // still there for it to leave.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && g_real != nullptr) {
    FreeLibrary(g_real);
  }
  return TRUE;
}

int32_t __stdcall JEK_PL_Time() {
  Enter(JEK_INDEX(Time));
  return Real().Time();
}
void __stdcall JEK_PL_PlayLitsInfo(uint32_t a, int32_t duration, uint32_t b, uint32_t c,
                                   char* text) {
  Enter(JEK_INDEX(PlayLitsInfo));
  Real().PlayLitsInfo(a, duration, b, c, text);
}
void __stdcall JEK_PL_DllInfo(char** out) {
  Enter(JEK_INDEX(DllInfo));
  Real().DllInfo(out);
  Leave(JEK_INDEX(DllInfo), out);
}
void __stdcall JEK_PL_OutSave(char** out) {
  Enter(JEK_INDEX(OutSave));
  Real().OutSave(out);
  Leave(JEK_INDEX(OutSave), out);
}
void __stdcall JEK_PL_InSave(uint32_t a, char* path, char* title, char* ext) {
  Enter(JEK_INDEX(InSave));
  Real().InSave(a, path, title, ext);
}
void __stdcall JEK_PL_Ext(char** out, uint32_t format) {
  Enter(JEK_INDEX(Ext));
  Real().Ext(out, format);
  Leave(JEK_INDEX(Ext), out);
}
void __stdcall JEK_PL_About(char** out) {
  Enter(JEK_INDEX(About));
  Real().About(out);
  Leave(JEK_INDEX(About), out);
}
uint32_t __stdcall JEK_PL_Count() {
  Enter(JEK_INDEX(Count));
  return Real().Count();
}
void __stdcall JEK_PL_ExtInfo(char** out, uint32_t format) {
  Enter(JEK_INDEX(ExtInfo));
  Real().ExtInfo(out, format);
  Leave(JEK_INDEX(ExtInfo), out);
}
void __stdcall JEK_PL_Info(char** out) {
  Enter(JEK_INDEX(Info));
  Real().Info(out);
  Leave(JEK_INDEX(Info), out);
}
void __stdcall JEK_PL_Clear(uint32_t a) {
  Enter(JEK_INDEX(Clear));
  Real().Clear(a);
}
void __stdcall JEK_PL_Out_2(char** out) {
  Enter(JEK_INDEX(Out_2));
  Real().Out_2(out);
  Leave(JEK_INDEX(Out_2), out);
}
void __stdcall JEK_PL_Out_1(char** out) {
  Enter(JEK_INDEX(Out_1));
  Real().Out_1(out);
  Leave(JEK_INDEX(Out_1), out);
}
// JEK_PL_In is the stub below, which jumps to one of these two: the
// arguments stay where the caller put them, and the one jumped to returns
// to the caller as its convention says.
void __stdcall StdcallIn(uint32_t a, char* line, char* ext, uint32_t strip, uint32_t use) {
  Enter(JEK_INDEX(In));
  Real().In(a, line, ext, strip, use);
}
void __cdecl CdeclIn(uint32_t a, char* line, char* ext, uint32_t strip, uint32_t use) {
  Real().In(a, line, ext, strip, use);
}
}  // extern "C"

// The decorated names of i686 MinGW: "_Name" for __cdecl and data,
// "_Name@bytes" for __stdcall.
asm(".text\n"
    ".globl _JEK_PL_In@20\n"
    "_JEK_PL_In@20:\n"
    "  cmpb $0, _g_in_is_cdecl\n"
    "  jne _CdeclIn\n"
    "  jmp _StdcallIn@20\n");
