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
  ~HostRecords();
  HostRecords(HostRecords&& other) noexcept;
  HostRecords& operator=(HostRecords&&) = delete;
  HostRecords(const HostRecords&) = delete;
  HostRecords& operator=(const HostRecords&) = delete;

  // Appends a new record with `bytes` (null for the empty text) through the
  // routed manager. Throws OutOfMemory.
  void Add(std::string_view bytes);

  HostString operator[](std::size_t i) const noexcept { return records_[i]; }
  std::size_t size() const noexcept { return records_.size(); }
  const std::vector<HostString>& all() const noexcept { return records_; }

 private:
  std::vector<HostString> records_;
};

}  // namespace jek::bench
