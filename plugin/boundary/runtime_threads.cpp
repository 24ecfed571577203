// SPDX-License-Identifier: MIT
#include "boundary/runtime_threads.h"

#include <cstdint>

#include "boundary/windows_api.h"

namespace {

// The runtime was compiled against winpthreads' types and initializers.
using MutexWord = intptr_t;  // pthread_mutex_t; -1 is PTHREAD_MUTEX_INITIALIZER
using OnceWord = long;       // pthread_once_t; 0 is PTHREAD_ONCE_INIT
using KeyWord = unsigned;    // pthread_key_t
constexpr MutexWord kStaticMutex = -1;
constexpr int kNoMemory = 12;  // ENOMEM
constexpr int kTryAgain = 11;  // EAGAIN
constexpr int kInvalid = 22;   // EINVAL

static_assert(sizeof(MutexWord) == sizeof(SRWLOCK), "a mutex word holds an SRW lock");
static_assert(sizeof(OnceWord) == sizeof(INIT_ONCE), "a once word holds an init-once");

// An SRW lock from a mutex word, turning the static initializer into an
// unlocked lock (SRWLOCK_INIT is 0) first.
PSRWLOCK LockOf(MutexWord* m) noexcept {
  InterlockedCompareExchangePointer(reinterpret_cast<PVOID*>(m), nullptr,
                                    reinterpret_cast<PVOID>(kStaticMutex));
  return reinterpret_cast<PSRWLOCK>(m);
}

// The runtime creates two or three keys; a few more are room to spare.
struct Key {
  DWORD index = TLS_OUT_OF_INDEXES;
  void (*destructor)(void*) = nullptr;
};
constexpr int kMaxKeys = 8;
Key keys[kMaxKeys];
SRWLOCK keys_lock = SRWLOCK_INIT;

struct OnceCall {
  void (*function)();
};

BOOL CALLBACK RunOnce(PINIT_ONCE, PVOID parameter, PVOID*) {
  static_cast<OnceCall*>(parameter)->function();
  return TRUE;
}

// Runs the destructors for the calling thread's non-null values, as a thread
// exit does: each value is cleared before its destructor sees it.
void RunDestructors() noexcept {
  Key copy[kMaxKeys];
  AcquireSRWLockShared(&keys_lock);
  for (int i = 0; i < kMaxKeys; ++i) copy[i] = keys[i];
  ReleaseSRWLockShared(&keys_lock);
  for (const Key& key : copy) {
    if (key.index == TLS_OUT_OF_INDEXES || key.destructor == nullptr) continue;
    void* value = TlsGetValue(key.index);
    if (value == nullptr) continue;
    TlsSetValue(key.index, nullptr);
    key.destructor(value);
  }
}

}  // namespace

extern "C" {

int pthread_mutex_init(MutexWord* m, const void* /*attributes*/) {
  *m = 0;
  return 0;
}

int pthread_mutex_destroy(MutexWord* /*m*/) { return 0; }

int pthread_mutex_lock(MutexWord* m) {
  AcquireSRWLockExclusive(LockOf(m));
  return 0;
}

int pthread_mutex_unlock(MutexWord* m) {
  ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(m));
  return 0;
}

int pthread_once(OnceWord* once, void (*function)()) {
  OnceCall call{function};
  return InitOnceExecuteOnce(reinterpret_cast<PINIT_ONCE>(once), RunOnce, &call, nullptr)
             ? 0
             : kInvalid;
}

int pthread_key_create(KeyWord* key, void (*destructor)(void*)) {
  const DWORD index = TlsAlloc();
  if (index == TLS_OUT_OF_INDEXES) return kTryAgain;
  AcquireSRWLockExclusive(&keys_lock);
  for (Key& slot : keys) {
    if (slot.index != TLS_OUT_OF_INDEXES) continue;
    slot = {index, destructor};
    ReleaseSRWLockExclusive(&keys_lock);
    *key = index;
    return 0;
  }
  ReleaseSRWLockExclusive(&keys_lock);
  TlsFree(index);
  return kNoMemory;
}

void* pthread_getspecific(KeyWord key) { return TlsGetValue(key); }

int pthread_setspecific(KeyWord key, const void* value) {
  return TlsSetValue(key, const_cast<void*>(value)) ? 0 : kInvalid;
}

}  // extern "C"

namespace jek::boundary {

void EndRuntimeThread() noexcept { RunDestructors(); }

void ReleaseRuntimeThreads() noexcept {
  RunDestructors();
  AcquireSRWLockExclusive(&keys_lock);
  for (Key& key : keys) {
    if (key.index != TLS_OUT_OF_INDEXES) TlsFree(key.index);
    key = Key{};
  }
  ReleaseSRWLockExclusive(&keys_lock);
}

}  // namespace jek::boundary
