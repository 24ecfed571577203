/* SPDX-License-Identifier: MIT */
// A constant record as a host's image holds it (RefCount -1), made at run time
// in storage of the test's own, never a block of the memory manager.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "core/host_string.h"

namespace jek::model {

// Owns its storage; the value stays valid as long as the object (moves keep it).
class ConstantText {
 public:
  // A constant with `bytes`; the empty text has no record, so its value is null.
  explicit ConstantText(std::string_view bytes) : storage_(bytes.size() + kRecordOverhead) {
    const StringRecordHeader header{-1, static_cast<int32_t>(bytes.size())};
    std::memcpy(storage_.data(), &header, sizeof header);
    if (!bytes.empty()) std::memcpy(storage_.data() + sizeof header, bytes.data(), bytes.size());
    storage_.back() = '\0';
    empty_ = bytes.empty();
  }

  // The host string value: the constant's first character, or null.
  HostString Value() noexcept {
    return empty_ ? HostString{} : HostString{storage_.data() + sizeof(StringRecordHeader)};
  }

 private:
  std::vector<char> storage_;
  bool empty_ = false;
};

}  // namespace jek::model
