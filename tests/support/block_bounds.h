/* SPDX-License-Identifier: MIT */
// The most requests for a block that the plug-in may make of the host's
// manager, as its performance promises state them. Every check of these counts
// takes its bound from here (jek_allocation_tests, the Wine tests, and the
// verdict of jek_wine_bench), so that a bound is written once.
//
// A request is an obtain or a resize: under a manager whose resize moves, each
// is a new block.
#pragma once

#include <cstdint>

namespace jek::testing {

// Reading, per entry: README.md's performance table, row "blocks per entry
// read: `#EXTINF:` title / derived title", target "at most 2 / 1".
inline constexpr int64_t kMostRequestsPerInfoEntry = 2;
inline constexpr int64_t kMostRequestsPerDerivedEntry = 1;

// The most requests for reading `info_entries` entries whose title comes from
// an `#EXTINF:` line and `derived_entries` whose title is derived from the path.
constexpr int64_t MostReaderRequests(int64_t info_entries, int64_t derived_entries) noexcept {
  return kMostRequestsPerInfoEntry * info_entries + kMostRequestsPerDerivedEntry * derived_entries;
}

// Writing: the text grows geometrically in one block, so that writing stays
// linear (docs/performance.md, "Blocks and resizes" and "Linear writing";
// README.md's "writer time growth ÷ size growth"): for a text of `bytes`
// bytes, its first block and one resize each time the block at least
// doubles, 1 + ceil(log2(bytes)) requests at most.
constexpr int64_t MostWriterRequests(int64_t bytes) noexcept {
  int64_t doublings = 0;
  for (int64_t size = 1; size < bytes; size *= 2) ++doublings;
  return 1 + doublings;
}

}  // namespace jek::testing
