/* SPDX-License-Identifier: MIT */
// One call of a plug-in's export with 32-bit argument slots, through the
// checking stub and inside the structured-exception guard: the call under
// Plugin::Call, open to a host that judges the outcome itself.
#pragma once

#include <cstdint>

#include "abi/shared_abi.h"
#include "host/seh_guard.h"
#include "host/stdcall_call.h"

namespace jek::host {

namespace detail {

struct GuardedStdcall {
  const void* function;
  const uint32_t* words;
  uint32_t count;
  StdcallOutcome outcome;
};

inline void GuardedStdcallBody(void* context) noexcept {
  auto* call = static_cast<GuardedStdcall*>(context);
  call->outcome = CallStdcall(call->function, call->words, call->count);
}

}  // namespace detail

// Calls `function` with words[0] ... words[count-1] (CallStdcall) inside a
// guard for the structured exception `code` (the plug-in's error exception
// unless told; kEveryException for every one). Returns false when the call
// returned, with *outcome what came back; true when the exception left it,
// with *caught the record (then *outcome is not written). Other structured
// exceptions pass through. Never throws. Inline, so that a call of an export
// pays for no further level of calls.
inline bool CallStdcallGuarded(const void* function, const uint32_t* words, uint32_t count,
                               StdcallOutcome* outcome, CaughtException* caught,
                               uint32_t code = abi::kErrorExceptionCode) noexcept {
  detail::GuardedStdcall call{function, words, count, {}};
  if (RunGuarded(&detail::GuardedStdcallBody, &call, code, caught)) {
    return true;
  }
  *outcome = call.outcome;
  return false;
}

}  // namespace jek::host
