// SPDX-License-Identifier: MIT
#include "tests/support/tracking_functions.h"

#include "tests/support/tracking_memory.h"

namespace jek::testing {
namespace {

const MemoryManager& Tracking() noexcept { return TrackingMemory::Instance().Manager(); }

void* __stdcall TrackedObtain(int32_t size) { return Tracking().obtain(size); }

int32_t __stdcall TrackedFree(void* block) { return Tracking().free(block); }

void* __stdcall TrackedResize(void* block, int32_t size) {
  if (block == nullptr) return Tracking().obtain(size);
  // Settled here because the manager's own resize would count such a size as a bad one and leave
  // the block alive. The result of the free is dropped, so a refused free gives null too.
  if (size <= 0) {
    Tracking().free(block);
    return nullptr;
  }
  return Tracking().resize(block, size);
}

}  // namespace

const host::MemoryFunctions& TrackingFunctions() noexcept {
  // Static, so the table stays valid for as long as the program runs.
  static constexpr host::MemoryFunctions kFunctions{TrackedObtain, TrackedFree, TrackedResize};
  return kFunctions;
}

}  // namespace jek::testing
