/* SPDX-License-Identifier: MIT */
// What `plhost adapt` says of IN when it has read it: how many lines of each
// kind it met, rewrote and left out (the tally of LineAdapter). It makes no
// claim about OUT, which may yet be left as it was.
#pragma once

#include <cstdint>
#include <string>

#include "tools/plhost/adapt.h"

namespace jek::plhost {

// "plhost: IN: ..." lines: the local media lines and the `entries` made of
// them, the `left_out` lines reported as failures, what was rewritten and
// what was dropped by kind.
std::string AdaptTallyText(const std::string& file, const AdaptTally& tally, int64_t entries,
                           int64_t left_out);

}  // namespace jek::plhost
