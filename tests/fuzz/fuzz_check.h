/* SPDX-License-Identifier: MIT */
// How a fuzzer reports a broken rule: the description on stderr, then abort,
// which libFuzzer records as a finding together with the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace jek::fuzz {

// Aborts with `what` when `ok` is false.
inline void Require(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "RULE BROKEN: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace jek::fuzz
