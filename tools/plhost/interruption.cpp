/*
 * Windows runs the console handler on a thread of its own, so it only sets a flag, and the working
 * thread polls it and throws.
 */
#include "tools/plhost/interruption.h"

#include <atomic>

#include "host/windows_api.h"

namespace jek::plhost {
namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted.store(true, std::memory_order_relaxed);
  // TRUE keeps the default handler, which would end the process, from running.
  return TRUE;
}

}  // namespace

void CatchInterruptions() noexcept { SetConsoleCtrlHandler(OnControl, TRUE); }

void ThrowIfInterrupted() {
  if (interrupted.load(std::memory_order_relaxed)) throw Interrupted();
}

}  // namespace jek::plhost
