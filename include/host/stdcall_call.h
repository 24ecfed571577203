/* SPDX-License-Identifier: MIT */
// Calling a stdcall function with a list of 32-bit argument slots and
// checking that it kept the convention: that it removed exactly its
// arguments from the stack and preserved EBX, ESI and EDI.
#pragma once

#include <cstdint>
#include <type_traits>

namespace jek::host {

// `value` as one 32-bit argument slot: a pointer (to data or code) as its
// address, a number converted to 32 bits.
template <class T>
uint32_t StdcallSlot(T value) noexcept {
  static_assert(sizeof(T) == 4, "every argument is one 32-bit slot");
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  } else {
    return static_cast<uint32_t>(value);
  }
}

struct StdcallOutcome {
  uint32_t eax = 0;
  // Bytes the callee left on the stack beyond what it should have removed
  // (negative: it removed too many). 0 when it removed exactly `count` slots.
  int32_t stack_left = 0;
  // Whether EBX, ESI or EDI differed after the call.
  bool registers_changed = false;
};

// The assembly stub behind CallStdcall: *stack_left and *changed receive the
// outcome's fields (changed non-zero when a register differed).
extern "C" uint32_t jek_host_call_stdcall(const void* function, const uint32_t* args,
                                          uint32_t count, int32_t* stack_left, uint32_t* changed);

// Pushes args[count-1] ... args[0] and calls `function`; the stack is put
// back whatever the callee did. Structured exceptions pass through. Inline,
// so that a guarded call does not pay for one more level of calls.
inline StdcallOutcome CallStdcall(const void* function, const uint32_t* args,
                                  uint32_t count) noexcept {
  StdcallOutcome outcome;
  uint32_t changed = 0;
  outcome.eax = jek_host_call_stdcall(function, args, count, &outcome.stack_left, &changed);
  outcome.registers_changed = changed != 0;
  return outcome;
}

}  // namespace jek::host
