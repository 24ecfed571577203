/* SPDX-License-Identifier: MIT */
// One call at a time (docs/abi.md [H12]): an atomic word holds the thread of
// the call in progress. A call that begins while it is taken is reported and
// then waits for the running call to end, so that the plug-in's unguarded
// state still sees one call at a time and the run can go on. A call that
// begins on the thread of the running one (from the manager's functions)
// cannot wait: it is reported and passed on.
//
// The call ends when the export returns, or when an error of the plug-in
// (a structured exception) leaves it: each call registers a frame on the
// thread's exception list whose handler ends the call when the host's
// handler unwinds past it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jek::validator {

// The frame of one call, on the export's stack. Its first two words are what
// the system's exception dispatcher reads.
struct CallFrame {
  CallFrame* next;
  void* handler;
  bool claimed;  // this call holds the word (false for a call within a call)
};

// Begins the call of the export `index` of kExportTable on this thread;
// `caller` is the host's return address. Links `frame`.
void BeginCall(CallFrame& frame, std::size_t index, uint32_t caller) noexcept;

// Ends the call that returned normally: unlinks `frame`.
void EndCall(CallFrame& frame) noexcept;

// Whether a call is in progress on any thread.
bool CallInProgress() noexcept;

}  // namespace jek::validator
