// SPDX-License-Identifier: MIT
#include "tests/support/thread_starts.h"

#include <algorithm>
#include <atomic>

#include "host/unique_resource.h"
#include "host/windows_api.h"

// After <windows.h>, whose types it uses.
#include <tlhelp32.h>

namespace jek::testing {
namespace {

using host::UniqueHandle;

// Threads that have run their attach notification and not yet their detach
// one. The program's first thread gets the process notifications instead.
std::atomic<int32_t> started_threads{0};

// Set on every thread attach and detach, so that a waiting thread looks again.
// Kept open until the process ends, not closed by a static destructor: threads
// may still end, and be notified, after those have run.
const HANDLE thread_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);

// The program's own TLS callback: the loader calls it in every new thread
// once the thread is set up, before its start function, and in every thread
// that ends.
void NTAPI OnThreadNotification(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason == DLL_THREAD_ATTACH) {
    started_threads.fetch_add(1, std::memory_order_acq_rel);
  } else if (reason == DLL_THREAD_DETACH) {
    started_threads.fetch_sub(1, std::memory_order_acq_rel);
  } else {
    return;
  }
  if (thread_event != nullptr) SetEvent(thread_event);
}

// Threads of this process that Windows knows about, started or not; -1 when
// they cannot be listed.
int32_t ThreadsOfProcess() noexcept {
  const UniqueHandle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)};
  if (!snapshot.valid()) return -1;
  const DWORD process = GetCurrentProcessId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int32_t threads = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more;
       more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == process) ++threads;
  }
  return threads;
}

}  // namespace

// The loader calls the functions between the runtime's .CRT$XLA and .CRT$XLZ
// markers; `used` keeps this one although nothing names it.
extern "C"
    [[gnu::used, gnu::section(".CRT$XLJ")]] const PIMAGE_TLS_CALLBACK jek_thread_notification =
        OnThreadNotification;

bool WaitForThreadStarts(uint32_t timeout_ms) noexcept {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  // A thread that has ended but is still listed makes the count look short
  // and sets the event no more: look again at least every few milliseconds.
  constexpr ULONGLONG kLookAgainMs = 5;
  for (;;) {
    const int32_t threads = ThreadsOfProcess();
    if (threads < 0) return false;
    if (started_threads.load(std::memory_order_acquire) >= threads - 1) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    WaitForSingleObject(thread_event, static_cast<DWORD>(std::min(deadline - now, kLookAgainMs)));
  }
}

}  // namespace jek::testing
