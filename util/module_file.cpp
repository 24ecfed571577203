#include "util/module_file.h"

#include "util/grown_text.h"

namespace jek::host {

std::wstring ModuleFileName(HMODULE module) {
  // A name that fills the buffer may have been cut: GrownText tries a larger one.
  return util::GrownText(MAX_PATH, [module](wchar_t* buffer, DWORD size) {
    return GetModuleFileNameW(module, buffer, size);
  });
}

}  // namespace jek::host
