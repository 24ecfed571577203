// SPDX-License-Identifier: MIT
#include "tools/plhost/interruption.h"

#include <atomic>

#include "tools/plhost/commands.h"
#include "tools/plhost/console_output.h"

namespace jek::plhost {
namespace {

// How long the main thread has to notice Ctrl-C before the other thread
// ends the run in its place. Only how soon a run that does not come back
// ends rests on it; what it says and leaves is the same either way.
constexpr DWORD kMomentMs = 1000;

// Who ends the run.
enum Ending : int { kNobody, kMainThread, kOtherThread };

std::atomic<bool> interrupted{false};
std::atomic<int> ending{kNobody};
// Held shared by each UncutWork, and for good by the other thread once it
// ends the run.
SRWLOCK uncut_work = SRWLOCK_INIT;
std::atomic<AbandonedWork*> abandoned_work{nullptr};
std::atomic<HANDLE> abandoned_file{INVALID_HANDLE_VALUE};
// Set by the console control handler, for the other thread.
HANDLE pressed = nullptr;

[[noreturn]] void WaitForTheEnd() noexcept {
  for (;;) Sleep(INFINITE);
}

// Windows runs it on a thread of its own for each event.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted.store(true);
  if (pressed != nullptr) SetEvent(pressed);
  return TRUE;
}

// The other thread: once Ctrl-C was pressed and the main thread did not
// claim the ending within a moment, ends the run with the main thread's
// line.
DWORD WINAPI EndRunLeftBehind(void*) {
  WaitForSingleObject(pressed, INFINITE);
  Sleep(kMomentMs);
  int nobody = kNobody;
  if (!ending.compare_exchange_strong(nobody, kOtherThread)) return 0;
  // The main thread's work on its temporary file ends first; none begins.
  AcquireSRWLockExclusive(&uncut_work);
  std::string line = "interrupted";
  if (AbandonedWork* work = abandoned_work.load()) line += work->Abandon();
  try {
    WriteErr("plhost: " + line + "\n");
  } catch (...) {  // NOLINT(bugprone-empty-catch): out of memory; the status still tells it
  }
  TerminateProcess(GetCurrentProcess(), kExitInterrupted);
  WaitForTheEnd();
}

// Waits for the event it is given, then does what Ctrl-C does.
DWORD WINAPI InterruptOnEvent(void* stop) {
  WaitForSingleObject(static_cast<HANDLE>(stop), INFINITE);
  OnControl(CTRL_C_EVENT);
  return 0;
}

}  // namespace

void InterruptWhenSet(HANDLE stop) noexcept {
  HANDLE thread = CreateThread(nullptr, 64 * 1024, InterruptOnEvent, stop,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread != nullptr) CloseHandle(thread);
}

void CatchInterruptions() noexcept {
  static bool caught = false;
  if (caught) return;
  caught = true;
  if (pressed == nullptr) {
    pressed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Made now, not when Ctrl-C comes: no thread need start then, under the
    // loader's lock, while the main thread may be anywhere.
    HANDLE thread = pressed != nullptr ? CreateThread(nullptr, 64 * 1024, EndRunLeftBehind, nullptr,
                                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                                       : nullptr;
    if (thread != nullptr) CloseHandle(thread);
  }
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void ThrowIfInterrupted() {
  if (InterruptionNoted()) throw Interrupted();
}

bool InterruptionNoted() noexcept { return interrupted.load(std::memory_order_relaxed); }

UncutWork::UncutWork() noexcept {
  AcquireSRWLockShared(&uncut_work);
  if (ending.load() == kOtherThread) {
    ReleaseSRWLockShared(&uncut_work);
    WaitForTheEnd();
  }
}

UncutWork::~UncutWork() { ReleaseSRWLockShared(&uncut_work); }

void SetAbandonedWork(AbandonedWork* work, HANDLE file) noexcept {
  abandoned_work.store(work);
  abandoned_file.store(file);
}

bool IsAbandonedFile(HANDLE file) noexcept {
  return file != INVALID_HANDLE_VALUE && file == abandoned_file.load();
}

bool BeginNextRun() noexcept {
  if (interrupted.load()) return false;
  int main_thread = kMainThread;
  ending.compare_exchange_strong(main_thread, kNobody);
  return true;
}

bool WasInterrupted() noexcept { return interrupted.load(); }

void EndRunHere() noexcept {
  int nobody = kNobody;
  if (ending.compare_exchange_strong(nobody, kMainThread) || nobody == kMainThread) return;
  WaitForTheEnd();
}

}  // namespace jek::plhost
