// SPDX-License-Identifier: MIT
#include "util/module_file.h"

#include "util/grown_text.h"

namespace jek::util {

std::wstring ModuleFileName(HMODULE module) {
  // A name that fills the buffer may have been cut: GrownText tries a larger one.
  return util::GrownText(MAX_PATH, [module](wchar_t* buffer, DWORD size) {
    return GetModuleFileNameW(module, buffer, size);
  });
}

std::wstring BesideProgram(std::wstring_view name) {
  std::wstring path = ModuleFileName(nullptr);
  const std::size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path.append(name);
}

}  // namespace jek::util
