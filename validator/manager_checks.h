/* SPDX-License-Identifier: MIT */
// The host's published manager: the record at the shared place (docs/abi.md
// [H6], [M2], [M6]) and the answers of its three functions ([M3] to [M5]).
#pragma once

#include <cstdint>
#include <vector>

#include "validator/report.h"

namespace jek::validator {

// What is wrong with the publication: nothing published at the place, a
// record with a wrong signature, version or own address, a page left
// writable, a function that is no code. Each break carries `label` ([H6] at
// load, [H7] at unload) and the place "load" or "unload".
struct Publication {
  bool usable = false;  // a record the plug-in would join
  std::vector<Break> breaks;
};
Publication CheckPublication(const char* label, const char* when);

// Asks the published manager for blocks, writes them, resizes and frees
// them, and returns what its answers break: a null or unaligned block, a
// block that cannot be written, a resize that loses the bytes, a free that
// fails. `caller` is the host's return address of the call that runs it.
std::vector<Break> ProbeManager(uint32_t caller);

}  // namespace jek::validator
