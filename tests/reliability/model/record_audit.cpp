// SPDX-License-Identifier: MIT
#include "tests/reliability/model/record_audit.h"

#include <map>
#include <sstream>

namespace jek::model {
namespace {

// Counts the holders of each distinct record, then checks each record once against its block and
// its RefCount. The checks go from block to Length to terminator, because each one establishes
// what the next one reads.
std::map<const char*, int32_t> HoldersPerRecord(std::span<const HostString> holders) {
  std::map<const char*, int32_t> count;
  for (HostString h : holders) {
    if (h) ++count[h.chars];
  }
  return count;
}

}  // namespace

std::string AuditRecords(std::span<const HostString> holders, const BlockSizeOf& block_size) {
  std::ostringstream problems;
  for (const auto& [chars, holder_count] : HoldersPerRecord(holders)) {
    const HostString s{const_cast<char*>(chars)};
    const void* block = HeaderOf(s);
    const int64_t size = block_size(block);
    if (size <= 0) {
      // Not a block of the manager: its header cannot be trusted either.
      problems << "record " << block << " is not a live block of the manager; ";
      continue;
    }
    const StringRecordHeader& header = *HeaderOf(s);
    if (header.Length < 1) {
      problems << "record " << block << " has Length " << header.Length << "; ";
      continue;
    }
    // A Length of 5 needs 14 bytes: 8 of header, 5 of text and the terminator. The sum is 64-bit,
    // so a Length near INT32_MAX cannot overflow it.
    if (size < int64_t{header.Length} + kRecordOverhead) {
      problems << "record " << block << " of Length " << header.Length << " lies in a block of "
               << size << " bytes; ";
      continue;
    }
    if (chars[header.Length] != '\0') problems << "record " << block << " lacks its terminator; ";
    const int32_t count = RefCountOf(s);
    // Two holders of one record need RefCount 2; a constant's -1 never matches, as a listed record
    // has at least one holder.
    if (count != holder_count) {
      problems << "record " << block << " has RefCount " << count << " but " << holder_count
               << " holder(s); ";
    }
  }
  return problems.str();
}

std::size_t DistinctRecords(std::span<const HostString> holders) {
  return HoldersPerRecord(holders).size();
}

}  // namespace jek::model
