// SPDX-License-Identifier: MIT
#include "host/published_manager.h"

#include <cstring>
#include <string>
#include <utility>

#include "abi/shared_abi.h"
#include "host/windows_api.h"
#include "util/hex.h"

namespace jek::host {
namespace {

uint32_t Word(const void* p) noexcept {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// The start of every message of a failed publication: where it was tried.
std::string CannotPublish() {
  return "cannot publish the memory manager at " + util::HexCode(abi::kSharedManagerPlace);
}

}  // namespace

std::shared_ptr<const PublishedManager> PublishedManager::Publish(
    const MemoryFunctions& functions) {
  void* const place = reinterpret_cast<void*>(uintptr_t{abi::kSharedManagerPlace});
  UniquePages page(
      VirtualAlloc(place, abi::kSharedManagerPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!page.valid()) {
    const DWORD error = GetLastError();
    throw PublishError(
        CannotPublish() + ": the place is taken (error " + std::to_string(error) + ")", error);
  }
  if (page.get() != place) {
    throw PublishError(CannotPublish() + ": granted elsewhere", 0);
  }

  abi::SharedManagerRecord record{};
  record.Signature = abi::kSharedManagerSignature;
  record.Version = abi::kSharedManagerVersion;
  record.Self = abi::kSharedManagerPlace;
  record.Obtain = Word(reinterpret_cast<const void*>(functions.obtain));
  record.Free = Word(reinterpret_cast<const void*>(functions.free));
  record.Resize = Word(reinterpret_cast<const void*>(functions.resize));
  std::memcpy(page.get(), &record, sizeof record);

  DWORD previous = 0;
  if (!VirtualProtect(page.get(), abi::kSharedManagerPageSize, PAGE_READONLY, &previous)) {
    const DWORD error = GetLastError();
    throw PublishError(
        "cannot make the published record read-only (error " + std::to_string(error) + ")", error);
  }
  return std::shared_ptr<const PublishedManager>(new PublishedManager(std::move(page), functions));
}

PublishedManager::~PublishedManager() = default;

}  // namespace jek::host
