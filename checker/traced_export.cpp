// SPDX-License-Identifier: MIT
#include "checker/traced_export.h"

#include <vector>

#include "util/code_location.h"

namespace jek::check {

// Runs one export under the trace and sorts how it ended: a return or a raise with no events lost
// makes the result whole, while the other endings are recorded as failures in the check. The
// caller gets the trace in either case.
TracedExport TraceExport(CheckContext& c, Rule proving, const std::string& label,
                         const void* function, const std::vector<uint32_t>& words,
                         std::span<const WatchedRecord> records) {
  std::vector<const char*> watched;
  watched.reserve(records.size());
  // Keeps the order of records, so the record index in an event also picks the name in the
  // caller's list.
  for (const WatchedRecord& r : records) watched.push_back(r.record);
  TracedExport result{
      TraceCall(function, words.data(), static_cast<uint32_t>(words.size()), watched), std::nullopt,
      false};
  const CallTrace& trace = result.trace;
  if (trace.end == TraceEnd::kRaised) result.raised = host::TakeRaisedError(trace.caught);
  if (trace.end == TraceEnd::kTooLong) {
    c.Expect(proving, false,
             label + " ran more than " + std::to_string(kMaxTracedSteps) +
                 " instructions; the trace stopped there, short of proving the rule");
  } else if (trace.end == TraceEnd::kLeft) {
    c.Expect(Rule::E3, false, label + " left its frame without returning or raising its error");
  } else if (trace.events_lost) {
    // A lost event could be the very one that breaks the rule, so finding none among those kept
    // proves nothing.
    c.Expect(proving, false,
             label + " made more than " + std::to_string(kMaxTraceEvents) +
                 " changes of counts and calls of the manager, more than a trace keeps to prove "
                 "the rule");
  } else {
    result.whole = true;
  }
  return result;
}

std::string EventPlace(const TraceEvent& event) {
  return "at " + util::CodeLocation(event.address);
}

}  // namespace jek::check
