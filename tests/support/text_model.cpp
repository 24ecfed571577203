// SPDX-License-Identifier: MIT
#include "tests/support/text_model.h"

#include <cstring>

#include "core/byte_search.h"
#include "core/text_services.h"

namespace jek::testing {

int32_t TextPos(std::string_view pattern, std::string_view s) noexcept {
  if (pattern.empty() || s.empty() || pattern.size() > s.size()) return 0;
  // Each occurrence of the pattern's first byte that leaves room for the rest
  // is a candidate, in order.
  const char* const start = s.data();
  const char* const last = start + (s.size() - pattern.size());  // the last candidate
  const std::size_t rest = pattern.size() - 1;
  for (const char* p = start; p <= last; ++p) {
    p = FindByte(p, static_cast<std::size_t>(last - p) + 1, pattern[0]);
    if (p == nullptr) return 0;
    if (rest == 0 || std::memcmp(p + 1, pattern.data() + 1, rest) == 0) {
      return static_cast<int32_t>(p - start + 1);
    }
  }
  return 0;
}

HostString TextLower(std::string_view s) {
  HostString lowered = Allocate(static_cast<int64_t>(s.size()));
  if (lowered) {
    std::memcpy(lowered.chars, s.data(), s.size());
    LowerCaseInPlace(lowered.chars, static_cast<uint32_t>(s.size()));
  }
  return lowered;
}

void Concat(HostString* v, std::initializer_list<HostString> parts) {
  int64_t total = 0;
  int non_empty = 0;
  HostString only{};
  for (HostString p : parts) {
    total += LengthOf(p);
    if (p) {
      ++non_empty;
      only = p;
    }
  }
  if (non_empty <= 1) {
    Assign(v, only);
    return;
  }
  // Allocate refuses a total beyond the 32-bit range, before any block is asked for.
  HostString fresh = Allocate(total);
  char* out = fresh.chars;
  for (HostString p : parts) {
    const auto n = static_cast<std::size_t>(LengthOf(p));
    // Two parts or more are not empty, so `fresh` is a record, never null.
    if (n) std::memcpy(out, p.chars, n);  // NOLINT(clang-analyzer-core.NonNullParamChecker)
    out += n;
  }
  Adopt(v, fresh);
}

}  // namespace jek::testing
