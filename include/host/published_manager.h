/* SPDX-License-Identifier: MIT */
// Publishing the host's memory manager at the shared place, so that a plug-in
// joins it at load (the record and protocol of docs/abi.md).
//
// The page is reserved and committed at exactly the place, the record written
// and the page made read-only; the destructor withdraws it. A loaded Plugin
// holds the publication it was loaded under, so that the page is withdrawn
// only after the last of them has been unloaded.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/memory_functions.h"
#include "host/unique_resource.h"

namespace jek::host {

// Publishing failed; what() says why (the place taken, or granted elsewhere).
// code() is the Windows error (GetLastError) of the call that failed, 0 when
// none failed (the page granted elsewhere).
class PublishError : public std::runtime_error {
 public:
  PublishError(const std::string& what, uint32_t code) : std::runtime_error(what), code_(code) {}
  uint32_t code() const noexcept { return code_; }

 private:
  uint32_t code_;
};

class PublishedManager {
 public:
  // Publishes `functions` (which must outlive the publication) at the place.
  // Throws PublishError when the place is already taken or the page cannot be
  // had at exactly that address; nothing is left reserved then.
  static std::shared_ptr<const PublishedManager> Publish(const MemoryFunctions& functions);

  PublishedManager(const PublishedManager&) = delete;
  PublishedManager& operator=(const PublishedManager&) = delete;
  // Withdraws the page (the place is free again). Never throws.
  ~PublishedManager();

  const MemoryFunctions& Functions() const noexcept { return functions_; }

 private:
  PublishedManager(UniquePages page, const MemoryFunctions& functions) noexcept
      : page_(std::move(page)), functions_(functions) {}

  UniquePages page_;
  const MemoryFunctions& functions_;
};

}  // namespace jek::host
