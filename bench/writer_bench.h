/* SPDX-License-Identifier: MIT */
// The writer producing generated entries as a host passes them, on a manager
// that grows blocks in place and on one that always moves them, beside
// std::string appends of the same output.
#pragma once

namespace jek::bench {

// Registers "writer/plugin_realloc", "writer/plugin_moving" and
// "writer/string_floor" for 100k, 1M and 10M entries.
void RegisterWriterBenchmarks();

}  // namespace jek::bench
