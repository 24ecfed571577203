// SPDX-License-Identifier: MIT
#include "tests/reliability/reserved_space.h"

#include <sys/mman.h>

#include <cstring>

namespace jek::reliability {

ReservedSpace::ReservedSpace(std::size_t size) {
  // MAP_NORESERVE asks for no swap to be set aside for the full size.
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  // The members keep their defaults, so the destructor has nothing to unmap.
  if (p == MAP_FAILED) return;
  data_ = static_cast<char*>(p);
  size_ = size;
}

ReservedSpace::~ReservedSpace() {
  if (data_ != nullptr) munmap(data_, size_);
}

// The length is widened before the overhead is added, since the sum could overflow int32_t. `head`
// and `tail` must each fit in `length`.
HugeRecord::HugeRecord(int32_t length, int32_t ref_count, std::string_view head,
                       std::string_view tail)
    : space_(static_cast<std::size_t>(length) + kRecordOverhead) {
  if (space_.data() == nullptr) return;
  const StringRecordHeader header{ref_count, length};
  std::memcpy(space_.data(), &header, sizeof header);
  char* chars = space_.data() + sizeof header;
  if (!head.empty()) std::memcpy(chars, head.data(), head.size());
  if (!tail.empty()) std::memcpy(chars + length - tail.size(), tail.data(), tail.size());
  // Set last, so Usable() stays false after the early return.
  value_ = HostString{chars};
}

}  // namespace jek::reliability
