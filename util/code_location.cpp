// SPDX-License-Identifier: MIT
#include "util/code_location.h"

#include "util/hex.h"
#include "util/module_file.h"
#include "util/text_codes.h"
#include "util/windows_api.h"

namespace jek::util {

// Writes an address in hex and, when a loaded module holds it, adds that module's file name and
// the address's offset from its base.
std::string CodeLocation(uint32_t address) {
  std::string text = HexCode(address);
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(address)), &module) == 0) {
    return text;
  }
  // The module's name whatever the length of its path, in UTF-8.
  std::string name = util::WideToUtf8(util::ModuleFileName(module));
  if (name.empty()) return text;
  // Without a separator, npos + 1 wraps to 0 and the whole name is kept.
  name = name.substr(name.find_last_of("\\/") + 1);
  // A module's handle is its base address.
  const auto offset = address - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
  return text + " (" + name + "+0x" + Hex(offset, 1) + ")";
}

}  // namespace jek::util
