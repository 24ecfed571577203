/* SPDX-License-Identifier: MIT */
// One call of an export run instruction by instruction, so that what it does
// to the counts of the host's records is seen in order, each change with the
// instruction that made it, whatever the threads and cores of the machine.
//
// The trap flag (EFLAGS.TF) is set just before the call, and a vectored
// handler takes the single-step exception after every instruction: it
// compares the watched counts with their values before that instruction, and
// sets the flag again until the export returns. The export's calls of the
// check's manager are made by the handler itself, outside the steps (the
// manager's bookkeeping is the check's own), and recorded; a call of
// RaiseException ends the steps (the plug-in raises its error, which the
// trace then catches). Everything else the export runs is stepped, the
// modules it calls too. One trace at a time, on the calling thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/seh_guard.h"

namespace jek::check {

struct TraceEvent {
  enum class Kind {
    kCountChange,  // a watched count changed across one instruction
    kManagerCall,  // the export called the check's manager
  };
  Kind kind;
  // The instruction that changed the count; for a manager call, the return
  // address of the call.
  uint32_t address;
  // kCountChange: which watched record, its count before and after, and
  // whether the instruction was one bus-locked step (locked_instruction.h).
  std::size_t record = 0;
  int32_t before = 0;
  int32_t after = 0;
  bool locked = false;
  std::array<uint8_t, 15> bytes{};  // the instruction's bytes and those after it
};

enum class TraceEnd {
  kReturned,  // the export returned
  kRaised,    // it raised its error (caught in the trace's `caught`)
  kLeft,      // its frame was left another way (a fault the check's guard took)
  kTooLong,   // more than kMaxTracedSteps instructions: the steps stopped
};

struct CallTrace {
  std::vector<TraceEvent> events;  // in the order they happened
  bool events_lost = false;        // more than kMaxTraceEvents: the rest were not kept
  TraceEnd end = TraceEnd::kLeft;
  int64_t steps = 0;               // instructions stepped inside the call
  host::CaughtException caught{};  // the raised error, when end is kRaised
};

inline constexpr int64_t kMaxTracedSteps = 200000;
inline constexpr std::size_t kMaxTraceEvents = 256;

// Calls `function` with words[0] ... words[count-1] through the checking stub,
// guarded for the plug-in's error exception, stepping from its first
// instruction to its return or its raise and watching the counts of
// `watched` (records: RefCount 8 bytes before the first character) all the
// while. A watched record that the export has the manager free is watched no
// longer. The caller takes an error raised (host::TakeRaisedError of
// `caught`). Throws std::bad_alloc.
CallTrace TraceCall(const void* function, const uint32_t* words, uint32_t count,
                    std::span<const char* const> watched);

}  // namespace jek::check
