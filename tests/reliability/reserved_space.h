/* SPDX-License-Identifier: MIT */
// Records near the 32-bit length limit without the memory they would need:
// they lie in reserved address space that reads as zeros and costs memory
// only for the pages that are written. POSIX only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/host_string.h"

namespace jek::reliability {

// `size` bytes of address space, readable and writable, zero until written.
class ReservedSpace {
 public:
  // Reserves `size` bytes (data() is null when that fails); the destructor
  // gives the address space back.
  explicit ReservedSpace(std::size_t size);
  ~ReservedSpace();
  ReservedSpace(const ReservedSpace&) = delete;
  ReservedSpace& operator=(const ReservedSpace&) = delete;

  // Null when the address space could not be reserved.
  char* data() const noexcept { return data_; }
  // The bytes reserved, 0 when none could be.
  std::size_t size() const noexcept { return size_; }
  // The first `n` (at most size()) bytes as a text.
  std::string_view View(std::size_t n) const noexcept { return std::string_view(data_, n); }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A record of `length` characters laid out in reserved space: zeros except
// for `head` at the start and `tail` at the end. RefCount is `ref_count`
// (1 for a record its maker holds, -1 for a constant).
class HugeRecord {
 public:
  // Reserves the space and lays out the record; Usable() tells whether it could.
  HugeRecord(int32_t length, int32_t ref_count, std::string_view head = {},
             std::string_view tail = {});

  HostString Value() const noexcept { return value_; }
  // The block of the record (its header), for a manager to adopt.
  void* Block() const noexcept { return HeaderOf(value_); }
  // Whether the address space could be had.
  bool Usable() const noexcept { return value_.chars != nullptr; }

 private:
  ReservedSpace space_;
  HostString value_{};
};

}  // namespace jek::reliability
