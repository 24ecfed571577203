// SPDX-License-Identifier: MIT
#include "validator/one_call.h"

#include <atomic>
#include <string>

#include "host/exception_list.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"
#include "util/hex.h"
#include "validator/report.h"

namespace jek::validator {
namespace {

// The thread of the call in progress, 0 when none runs.
std::atomic<DWORD> g_running_thread{0};
// The export it is, for the report of an overlap.
std::atomic<std::size_t> g_running_export{0};
// Calls that wait for the running one to end; they sleep on g_ended.
std::atomic<int> g_waiting{0};
SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_ended = CONDITION_VARIABLE_INIT;

void Release() noexcept {
  g_running_thread.store(0);
  if (g_waiting.load() > 0) {
    // Taken and let go, so that a waiter is asleep on g_ended, not between
    // its test of the word and its sleep, when the wake-up comes.
    AcquireSRWLockExclusive(&g_lock);
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_ended);
  }
}

// Waits until no call runs and takes the word for `thread`.
void WaitAndClaim(DWORD thread) noexcept {
  AcquireSRWLockExclusive(&g_lock);
  g_waiting.fetch_add(1);
  for (;;) {
    DWORD none = 0;
    if (g_running_thread.compare_exchange_strong(none, thread)) break;
    SleepConditionVariableSRW(&g_ended, &g_lock, INFINITE, 0);
  }
  g_waiting.fetch_sub(1);
  ReleaseSRWLockExclusive(&g_lock);
}

// Called by the dispatcher for every exception that passes the call's frame:
// the call ends when the host's handler unwinds past it.
extern "C" EXCEPTION_DISPOSITION __cdecl EndCallOnUnwind(EXCEPTION_RECORD* record,
                                                         void* establisher, CONTEXT*, void*) {
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
    if (static_cast<CallFrame*>(establisher)->claimed) Release();
  }
  return ExceptionContinueSearch;
}

std::string ThreadText(DWORD thread) { return "thread " + std::to_string(thread); }

}  // namespace

void BeginCall(CallFrame& frame, std::size_t index, uint32_t caller) noexcept {
  const DWORD thread = GetCurrentThreadId();
  DWORD running = 0;
  frame.claimed = true;
  if (!g_running_thread.compare_exchange_strong(running, thread)) {
    const std::size_t other = g_running_export.load();
    try {
      Report({"H12", std::string(host::kExportTable[index].name) + " (the call)",
              "began on " + ThreadText(thread) + " while " + host::kExportTable[other].name +
                  " runs on " + (running == thread ? "the same thread" : ThreadText(running)),
              caller});
    } catch (...) {
    }
    if (running == thread) {
      frame.claimed = false;
    } else {
      WaitAndClaim(thread);
    }
  }
  if (frame.claimed) g_running_export.store(index);
  frame.handler = reinterpret_cast<void*>(&EndCallOnUnwind);
  frame.next = host::ExceptionListHead<CallFrame>();
  host::SetExceptionListHead(&frame);
}

void EndCall(CallFrame& frame) noexcept {
  host::SetExceptionListHead(frame.next);
  if (frame.claimed) Release();
}

bool CallInProgress() noexcept { return g_running_thread.load() != 0; }

}  // namespace jek::validator
