/* SPDX-License-Identifier: MIT */
// Texts held the way a host holds them: records made once, up front, each
// owning one reference until the set is destroyed.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/host_string.h"

namespace jek::bench {

class HostRecords {
 public:
  HostRecords() = default;
  // Gives up every record's reference through the routed manager.
  ~HostRecords();
  // Takes over the other set's records; the other set is left empty.
  HostRecords(HostRecords&& other) noexcept;
  HostRecords& operator=(HostRecords&&) = delete;
  HostRecords(const HostRecords&) = delete;
  HostRecords& operator=(const HostRecords&) = delete;

  // Appends a new record with `bytes` (null for the empty text) through the
  // routed manager. Throws OutOfMemory.
  void Add(std::string_view bytes);

  // The i-th record (i < size()), still owned by the set.
  HostString operator[](std::size_t i) const noexcept { return records_[i]; }
  // Number of records added.
  std::size_t size() const noexcept { return records_.size(); }
  // Every record, in the order added.
  const std::vector<HostString>& all() const noexcept { return records_; }

 private:
  std::vector<HostString> records_;
};

}  // namespace jek::bench
