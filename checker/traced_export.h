/* SPDX-License-Identifier: MIT */
// One export called under the instruction trace (instruction_trace.h) by a
// check: the host's records it watches named for messages, and what no
// check can prove from (a trace cut short, events lost) recorded as such.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "checker/check_context.h"
#include "checker/instruction_trace.h"
#include "host/plugin_error.h"

namespace jek::check {

struct WatchedRecord {
  std::string name;  // "the line (argument 2)"
  const char* record;
};

struct TracedExport {
  CallTrace trace;
  // The error the export raised, its object destroyed; none when it returned.
  std::optional<host::RaisedError> raised;
  // Whether the trace saw the whole call: it returned or raised, within the
  // steps and events a trace keeps. Otherwise the check has recorded why not.
  bool whole = false;
};

// Calls `function` (the export `label` names: "JEK_PL_In of a path line")
// with `words` under the trace, watching `records`, to prove the rule
// `proving`: a trace cut short leaves it unproven, and fails as a break of it.
TracedExport TraceExport(CheckContext& c, Rule proving, const std::string& label,
                         const void* function, const std::vector<uint32_t>& words,
                         std::span<const WatchedRecord> records);

// "at 0x6BC41234 (JEK_PL_M3U.dll+0x1234)": the place of an event.
std::string EventPlace(const TraceEvent& event);

}  // namespace jek::check
