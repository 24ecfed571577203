// SPDX-License-Identifier: MIT
#include "host/export_forward.h"

#include <cstdint>
#include <cstring>

namespace jek::host {

// Walks from the DOS header to the export directory, looks the name up, and decides by where the
// function's address lies. Every table holds offsets from the module's base, so this works on a
// mapped image, not on the raw bytes of a file.
std::optional<std::string> ExportForwarder(HMODULE module, const char* name) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // The optional header may carry fewer directory entries than the array declares, so the count is
  // tested before the export entry is read.
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) {
    return std::nullopt;
  }
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (directory.VirtualAddress == 0 || directory.Size == 0) return std::nullopt;
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* names = reinterpret_cast<const uint32_t*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const uint16_t*>(base + exports->AddressOfNameOrdinals);
  const auto* functions = reinterpret_cast<const uint32_t*>(base + exports->AddressOfFunctions);
  for (uint32_t i = 0; i < exports->NumberOfNames; ++i) {
    // The comparison is exact, including case. Names and ordinals run in parallel: entry i of one
    // belongs to entry i of the other.
    if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) != 0) continue;
    // This value is a direct index into the function table, without the directory's ordinal base
    // added.
    if (ordinals[i] >= exports->NumberOfFunctions) return std::nullopt;
    const uint32_t address = functions[ordinals[i]];
    // An address inside the export directory is the forwarder's text.
    if (address < directory.VirtualAddress ||
        address - directory.VirtualAddress >= directory.Size) {
      return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(base + address);
    // The text may not run past the directory: with a directory at 0x5000 of size 0x200, an
    // address of 0x5180 leaves 0x80 bytes to scan.
    const std::size_t room = directory.VirtualAddress + directory.Size - address;
    return std::string(text, strnlen(text, room));
  }
  return std::nullopt;
}

// Cuts at the last dot, so a module name with dots survives: "a.b.Func" gives "a.b.dll". Without a
// dot the whole text is kept and ".dll" added.
std::string ForwardedDll(const std::string& forwarder) {
  return forwarder.substr(0, forwarder.rfind('.')) + ".dll";
}

}  // namespace jek::host
