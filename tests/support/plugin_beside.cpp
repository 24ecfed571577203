// SPDX-License-Identifier: MIT
#include "tests/support/plugin_beside.h"

#include <cstring>
#include <string>

namespace jek::test {

HMODULE LoadPluginBeside(HMODULE self, host::PluginExports* exports) noexcept {
  // Static because 64 KiB is a lot for a stack; calls share the buffer and so must not overlap.
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(self, path, 32768);
  // A path that does not fit is cut and gives the buffer's size, hence the upper test.
  if (length == 0 || length >= 32768) return nullptr;
  std::wstring real;
  try {
    real.assign(path, length);
    // Keeps the last backslash: `C:\t\gate.dll` becomes `C:\t\`.
    real.resize(real.find_last_of(L'\\') + 1);
    real += L"JEK_PL_M3U.dll";
  } catch (...) {
    return nullptr;
  }
  HMODULE module = LoadLibraryW(real.c_str());
  if (module == nullptr) return nullptr;
  // Fills the struct as an array of pointers, so its fields must stand in the order of
  // kExportTable.
  void** fields = reinterpret_cast<void**>(exports);
  for (std::size_t i = 0; i < host::kExportTable.size(); ++i) {
    FARPROC address = GetProcAddress(module, host::kExportTable[i].name);
    std::memcpy(&fields[i], &address, sizeof address);
  }
  return module;
}

}  // namespace jek::test
