// SPDX-License-Identifier: MIT
#include "boundary/shared_manager.h"

#include <cstdint>

#include "abi/shared_abi.h"
#include "boundary/windows_api.h"
#include "core/memory_manager.h"

namespace jek::boundary {
namespace {

using ObtainFunction = void*(__stdcall*)(int32_t size);
using FreeFunction = int32_t(__stdcall*)(void* block);
using ResizeFunction = void*(__stdcall*)(void* block, int32_t size);

// The host's three functions, copied from its record when joining.
struct JoinedManager {
  ObtainFunction obtain = nullptr;
  FreeFunction free = nullptr;
  ResizeFunction resize = nullptr;
};
JoinedManager joined;

void* SharedObtain(int32_t size) { return joined.obtain(size); }
int32_t SharedFree(void* block) { return joined.free(block); }
void* SharedResize(void* block, int32_t size) { return joined.resize(block, size); }

// The table is a compile-time constant, so it names wrappers that look up the host's `__stdcall`
// functions in `joined` at each call.
constexpr MemoryManager kSharedManager{SharedObtain, SharedFree, SharedResize};

void* Place() noexcept { return reinterpret_cast<void*>(uintptr_t{abi::kSharedManagerPlace}); }

bool Readable(DWORD protect) noexcept {
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  // PAGE_GUARD is a modifier: PAGE_READWRITE | PAGE_GUARD passes the first test, yet touching the
  // page would raise an exception, so the second test rejects it.
  return (protect & kReadable) != 0 && (protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

// The record at the place when one is published there, else null. Reads the
// record only after VirtualQuery has shown that it can be read.
const abi::SharedManagerRecord* PublishedRecord() noexcept {
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(Place(), &region, sizeof region) != sizeof region) return nullptr;
  // The allocation must begin at the place itself, and the pages of equal protection from there
  // must hold a whole record, or the reads below could fault.
  if (region.State != MEM_COMMIT || region.AllocationBase != Place() || !Readable(region.Protect) ||
      region.RegionSize < sizeof(abi::SharedManagerRecord))
    return nullptr;
  const auto* record = static_cast<const abi::SharedManagerRecord*>(Place());
  // Rejecting zero addresses here means that a successful join never leaves a null pointer in
  // `joined`.
  if (record->Signature != abi::kSharedManagerSignature ||
      record->Version != abi::kSharedManagerVersion || record->Self != abi::kSharedManagerPlace ||
      record->Obtain == 0 || record->Free == 0 || record->Resize == 0)
    return nullptr;
  return record;
}

template <class Function>
Function FunctionAt(uint32_t address) noexcept {
  // The record stores 32-bit addresses; widening first gives the cast an integer of pointer size.
  return reinterpret_cast<Function>(static_cast<uintptr_t>(address));
}

// Nothing is published: asks for the place itself to learn why, and gives it back.
// Wine reports unused address space as reserved, so VirtualQuery cannot tell.
JoinOutcome ProbePlace() noexcept {
  void* block =
      VirtualAlloc(Place(), abi::kSharedManagerPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) return JoinOutcome::AddressReserved;  // usually ERROR_INVALID_ADDRESS
  // MEM_RELEASE requires size 0. Afterwards `block` is only compared, never dereferenced.
  VirtualFree(block, 0, MEM_RELEASE);
  return block == Place() ? JoinOutcome::NotPublished : JoinOutcome::AddressRelocated;
}

}  // namespace

JoinOutcome JoinSharedManager() noexcept {
  const abi::SharedManagerRecord* record = PublishedRecord();
  if (record == nullptr) return ProbePlace();
  joined.obtain = FunctionAt<ObtainFunction>(record->Obtain);
  joined.free = FunctionAt<FreeFunction>(record->Free);
  joined.resize = FunctionAt<ResizeFunction>(record->Resize);
  // Routing comes last, because the next memory operation may already call through `joined`.
  RouteMemory(kSharedManager);
  return JoinOutcome::Joined;
}

const char* JoinFailureText(JoinOutcome outcome) noexcept {
  switch (outcome) {
    case JoinOutcome::Joined:
      return nullptr;
    case JoinOutcome::AddressReserved:
      return "Shared Memory Allocator setup failed: Address already reserved.";
    case JoinOutcome::AddressRelocated:
      return "Shared Memory Allocator setup failed: Address was relocated.";
    case JoinOutcome::NotPublished:
      return "Shared Memory Allocator setup failed: no shared memory manager is published.";
  }
  return nullptr;
}

bool JoinedManagerStillPublished() noexcept {
  const abi::SharedManagerRecord* record = PublishedRecord();
  // Without a join `joined` holds nulls, which no accepted record matches, so the answer is false.
  return record != nullptr && FunctionAt<ObtainFunction>(record->Obtain) == joined.obtain &&
         FunctionAt<FreeFunction>(record->Free) == joined.free &&
         FunctionAt<ResizeFunction>(record->Resize) == joined.resize;
}

void LeaveSharedManager() noexcept {
  // Reroute first: a wrapper called after the clearing would jump through null. Blocks still held
  // from the host would from here on be freed to the private heap.
  RouteMemory(PrivateHeapManager());
  joined = JoinedManager{};
}

}  // namespace jek::boundary
