// SPDX-License-Identifier: MIT
#include "bench/support/host_records.h"

#include <utility>

namespace jek::bench {

HostRecords::~HostRecords() {
  for (HostString& record : records_) Release(&record);
}

// Exchanging in an empty vector leaves the other set's destructor nothing to release, so each
// reference is given up only once.
HostRecords::HostRecords(HostRecords&& other) noexcept
    : records_(std::exchange(other.records_, {})) {}

void HostRecords::Add(std::string_view bytes) {
  HostString record{};
  FromBytes(&record, bytes);
  records_.push_back(record);
}

}  // namespace jek::bench
