// SPDX-License-Identifier: MIT
#include "checker/check_memory.h"

namespace jek::check {

CheckMemory& CheckMemory::Instance() noexcept {
  static CheckMemory instance;
  return instance;
}

const host::MemoryFunctions& CheckMemory::Functions() noexcept {
  static const host::MemoryFunctions functions{&Obtain, &Free, &Resize};
  return functions;
}

void* __stdcall CheckMemory::Obtain(int32_t size) {
  check::BlockLedger& ledger = Instance().ledger_;
  if (ledger.RequestFails()) return nullptr;
  return ledger.NewBlock(size);
}

// The ledger's true becomes 0 for the caller; a block it refuses gives 1.
int32_t __stdcall CheckMemory::Free(void* block) { return Instance().ledger_.Free(block) ? 0 : 1; }

void* __stdcall CheckMemory::Resize(void* block, int32_t size) {
  if (block == nullptr) return Obtain(size);
  check::BlockLedger& ledger = Instance().ledger_;
  // A size below 1 gives the block back, as a free would.
  if (size <= 0) {
    ledger.Free(block);
    return nullptr;
  }
  // Asked before RequestFails, so a resize of a block the ledger does not accept cannot be the
  // request that was planned to fail.
  if (!ledger.Accepts(block)) return nullptr;
  // A planned failure returns before the ledger moves anything, so the old block stays live and
  // the caller must still free it.
  if (ledger.RequestFails()) return nullptr;
  return ledger.Resize(block, size);
}

}  // namespace jek::check
