/* SPDX-License-Identifier: MIT */
// The reader fed a generated playlist as a host feeds it, beside a bare
// memchr line split of the same bytes.
#pragma once

namespace jek::bench {

// Registers "reader/plugin" and "reader/memchr_floor" for 10k, 100k and 1M entries.
void RegisterReaderBenchmarks();

}  // namespace jek::bench
