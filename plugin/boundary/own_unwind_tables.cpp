// SPDX-License-Identifier: MIT
#include "boundary/own_unwind_tables.h"

#include <unwind.h>

#include <cstdint>

// The entry points of the unwinder linked into this module, which no header
// declares: the runtime's own names, hence reserved ones.
extern "C" {
// The bases the unwinder fills in for the record it finds.
struct JekUnwindBases {
  void* text_base;
  void* data_base;
  void* function;
};
// The frame description record that covers `pc`, or null.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
const void* _Unwind_Find_FDE(void* pc, JekUnwindBases* bases);
// Adds the records from `begin` up to their zero terminator; `object` is the
// unwinder's bookkeeping, which it keeps until deregistration.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
void __register_frame_info(const void* begin, void* object);
// Takes back what `begin` registered (and frees what the unwinder sorted of
// it); ends the process for a `begin` that is not registered.
void* __deregister_frame_info(const void* begin);  // NOLINT(bugprone-reserved-identifier)
}

namespace jek::boundary {
namespace {

// A place inside this module's .eh_frame section: no bytes of its own, so the
// records of the section run on across it unchanged.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
[[gnu::section(".eh_frame"), gnu::used]] const char kInsideUnwindTables[0] = {};
#pragma GCC diagnostic pop

// The unwinder's bookkeeping of the registration (six words in GCC 12's
// unwinder, room for more), and the registered section, null when none is.
alignas(void*) unsigned char g_object[16 * sizeof(void*)];
const void* g_registered = nullptr;

// Whether the unwinder of this module finds a frame of this module: that of
// the function that starts every throw, which the unwinder must step through.
bool FindsOwnFrames() noexcept {
  JekUnwindBases bases{};
  return _Unwind_Find_FDE(reinterpret_cast<void*>(&_Unwind_RaiseException), &bases) != nullptr;
}

// The start of the section of `module`'s image that holds `address`, or null.
// The section headers are read from the image, where the loader mapped them.
const unsigned char* SectionStart(HMODULE module, const void* address) noexcept {
  const auto* image = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(image);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (offset >= section->VirtualAddress &&
        offset - section->VirtualAddress < section->Misc.VirtualSize) {
      return image + section->VirtualAddress;
    }
  }
  return nullptr;
}

}  // namespace

bool KnowOwnUnwindTables(HMODULE module) noexcept {
  if (g_registered != nullptr || FindsOwnFrames()) return true;
  // The linker lays the runtime's start-up object first, so the section
  // starts with its records: the same start that the start-up code gave away.
  const unsigned char* begin = SectionStart(module, kInsideUnwindTables);
  if (begin == nullptr) return false;
  __register_frame_info(begin, g_object);
  g_registered = begin;
  if (FindsOwnFrames()) return true;
  ForgetOwnUnwindTables();
  return false;
}

void ForgetOwnUnwindTables() noexcept {
  if (g_registered == nullptr) return;
  __deregister_frame_info(g_registered);
  g_registered = nullptr;
}

}  // namespace jek::boundary
