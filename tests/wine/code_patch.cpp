// SPDX-License-Identifier: MIT
#include "tests/wine/code_patch.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "host/windows_api.h"

namespace jek::wine_test {

CodePatch::CodePatch(void* target, const void* replacement)
    : target_(static_cast<uint8_t*>(target)) {
  std::memcpy(saved_, target_, sizeof saved_);
  uint8_t jump[5] = {0xE9};
  // The offset counts from the end of the five-byte jump: from 0x1000 to 0x2000 it is 0xFFB.
  const auto rel = static_cast<int32_t>(reinterpret_cast<uintptr_t>(replacement) -
                                        (reinterpret_cast<uintptr_t>(target_) + 5));
  std::memcpy(jump + 1, &rel, sizeof rel);
  Write(jump);
}

CodePatch::~CodePatch() { Write(saved_); }

void CodePatch::Write(const uint8_t* bytes) noexcept {
  DWORD previous = 0;
  VirtualProtect(target_, sizeof saved_, PAGE_EXECUTE_READWRITE, &previous);
  std::memcpy(target_, bytes, sizeof saved_);
  VirtualProtect(target_, sizeof saved_, previous, &previous);
  // Keeps the processor from running stale instructions fetched before the change.
  FlushInstructionCache(GetCurrentProcess(), target_, sizeof saved_);
}

void* SystemFunction(const char* module, const char* name) {
  HMODULE handle = LoadLibraryA(module);
  FARPROC function = handle != nullptr ? GetProcAddress(handle, name) : nullptr;
  if (function == nullptr) throw std::runtime_error(std::string("no ") + module + "!" + name);
  return reinterpret_cast<void*>(function);
}

}  // namespace jek::wine_test
