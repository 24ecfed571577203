/* SPDX-License-Identifier: MIT */
// Checks the texts that a set of holders owns: each one must be a sound record
// of the memory manager, and each record's RefCount must be exactly the number
// of holders that hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/host_string.h"

namespace jek::model {

// The size of a live block of the manager in use, 0 for a block it does not own.
using BlockSizeOf = std::function<int64_t(const void* block)>;

// Every non-null holder must point 8 bytes into a live block of at least
// Length + 9 bytes, with Length >= 1, a 0 terminator and a RefCount equal to
// the number of holders of that record (so no constant is ever held). Returns
// a description of every problem, empty when there is none.
std::string AuditRecords(std::span<const HostString> holders, const BlockSizeOf& block_size);

// The number of different records among the holders.
std::size_t DistinctRecords(std::span<const HostString> holders);

}  // namespace jek::model
