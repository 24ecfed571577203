/* SPDX-License-Identifier: MIT */
// Which export of the plug-in a fault fell in: the function that the host
// library's calling stub (host/stdcall_call.cpp) called last on the faulting
// thread, found on that thread's stack from where it faulted. Every call a
// check makes of the plug-in goes through that stub, so this names the
// export even when the fault lies in a function the export called.
#pragma once

#include <cstdint>

namespace jek::check {

// The name of the export ("JEK_PL_In") under call when the thread whose
// stack pointer was `esp` faulted; null when no stub's call of an export is
// on that stack (the fault lies in the check itself). Touches no heap and
// takes no lock of the runtime, so that the filter of an unhandled
// exception may call it. Never throws.
const char* ExportUnderCall(uint32_t esp) noexcept;

// Watches the thread's access violations while it lives, so that a check
// stopped by one can name the export it fell in (LastFaultExport).
class FaultWatch {
 public:
  FaultWatch() noexcept;
  ~FaultWatch();
  FaultWatch(const FaultWatch&) = delete;
  FaultWatch& operator=(const FaultWatch&) = delete;

  // The export under call at the latest access violation of any watch, when
  // it was at `address` on this thread; null otherwise.
  static const char* LastFaultExport(uint32_t address) noexcept;

 private:
  void* handle_;
};

}  // namespace jek::check
