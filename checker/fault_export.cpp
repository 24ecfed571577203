// SPDX-License-Identifier: MIT
#include "checker/fault_export.h"

#include "checker/expected_exports.h"
#include "host/stdcall_call.h"
#include "host/windows_api.h"

namespace jek::check {
namespace {

// The stub is shorter than this; its return address from the export lies
// inside it.
constexpr uint32_t kStubBytes = 128;
// Most argument slots an export takes.
constexpr uint32_t kMostSlots = 5;
// How far up the stack the search goes: far more than the frames an export
// and the functions it calls take.
constexpr uint32_t kSearchedBytes = 256 * 1024;

uint32_t Address(const void* p) noexcept {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

const uint32_t* Word(uint32_t address) noexcept {
  return reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(address));
}

// The export of `function`'s module that `function` is, by name; null when it
// is none of the fourteen.
const char* ExportNamed(uint32_t function) noexcept {
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(function)), &module) == 0) {
    return nullptr;
  }
  for (const host::ExportSlot& slot : kExpectedExports) {
    if (Address(reinterpret_cast<const void*>(GetProcAddress(module, slot.name))) == function) {
      return slot.name;
    }
  }
  return nullptr;
}

// The latest access violation: its thread, its address and the export it
// fell in. Plain statics, not thread_local: MinGW's thread-local variables
// may obtain memory when first touched, and the heap may be what is broken.
// A violation on another thread than the one that reads them is not its own.
DWORD g_fault_thread = 0;
uint32_t g_fault_address = 0;
const char* g_fault_export = nullptr;

LONG WINAPI OnFault(EXCEPTION_POINTERS* pointers) {
  if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
    g_fault_thread = GetCurrentThreadId();
    g_fault_address = Address(pointers->ExceptionRecord->ExceptionAddress);
    g_fault_export = ExportUnderCall(static_cast<uint32_t>(pointers->ContextRecord->Esp));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

const char* ExportUnderCall(uint32_t esp) noexcept {
  // The top of the thread's stack: StackBase of its information block, the
  // word at FS:[4].
  uint32_t top = 0;
  __asm__("movl %%fs:4, %0" : "=r"(top));
  const uint32_t stub = Address(reinterpret_cast<const void*>(&host::jek_host_call_stdcall));
  if (esp >= top) return nullptr;
  const uint32_t end = top - esp > kSearchedBytes ? esp + kSearchedBytes : top;
  // The stub's frame, from its return address A in the export's frame on:
  // the arguments above A, then EDI, ESI, EBX saved, then EBP saved at
  // A + 16 + 4 * count, its return address, then its own arguments
  // (function, args, count, ...). Frames the plug-in broke do not match.
  for (uint32_t a = esp & ~3u; a + 4 <= end; a += 4) {
    const uint32_t word = *Word(a);
    if (word <= stub || word - stub >= kStubBytes) continue;
    for (uint32_t count = 0; count <= kMostSlots; ++count) {
      const uint32_t frame = a + 16 + 4 * count;
      if (frame + 24 > end || *Word(frame + 16) != count) continue;
      if (const char* name = ExportNamed(*Word(frame + 8))) return name;
    }
  }
  return nullptr;
}

FaultWatch::FaultWatch() noexcept : handle_(AddVectoredExceptionHandler(0, &OnFault)) {
  g_fault_thread = 0;
}

FaultWatch::~FaultWatch() {
  if (handle_ != nullptr) RemoveVectoredExceptionHandler(handle_);
}

const char* FaultWatch::LastFaultExport(uint32_t address) noexcept {
  return g_fault_thread == GetCurrentThreadId() && g_fault_address == address ? g_fault_export
                                                                              : nullptr;
}

}  // namespace jek::check
