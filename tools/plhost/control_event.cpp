// SPDX-License-Identifier: MIT
#include "tools/plhost/control_event.h"

#include <atomic>
#include <system_error>

namespace jek::plhost {
namespace {

// The event of the ControlEvent that lives; the handler runs on a thread of
// its own.
std::atomic<HANDLE> g_event{nullptr};

BOOL WINAPI SetOnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (const HANDLE set = g_event.load()) SetEvent(set);
  return TRUE;
}

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

ControlEvent::ControlEvent() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!event_.valid()) Fail("the event of Ctrl-C");
  g_event.store(event_.get());
  if (!SetConsoleCtrlHandler(&SetOnControl, TRUE)) {
    g_event.store(nullptr);
    Fail("the handler of Ctrl-C");
  }
}

ControlEvent::~ControlEvent() {
  SetConsoleCtrlHandler(&SetOnControl, FALSE);
  g_event.store(nullptr);
}

}  // namespace jek::plhost
