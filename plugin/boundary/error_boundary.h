/* SPDX-License-Identifier: MIT */
// The one error path of the exported functions.
//
// Inside, errors are C++ exceptions. An exported function runs its body through
// GuardedExport, which catches every exception at the outermost frame; once the
// body's destructors have run and the catch block has ended, the error leaves
// as the structured exception of abi/shared_abi.h. No C++ exception ever
// crosses into the host: the host's handler unwinds past the plug-in without
// running its destructors, so all cleanup is finished before the raise.
#pragma once

#include <type_traits>
#include <utility>

#include "abi/shared_abi.h"

namespace jek::boundary {

// Calls body(context) and gives null when it returns, or the error object for
// the exception that left it: a PluginError becomes its object
// (MakeErrorObject), std::bad_alloc OutOfMemory; any other exception is a bug,
// reported as OutOfMemory too, or, built with JEK_STOP_ON_UNEXPECTED_EXCEPTION,
// stops the process (std::abort).
// The exception itself is destroyed before this returns. Never throws.
abi::ErrorObject* RunCatching(void (*body)(void*), void* context) noexcept;

// Raises exception 0x0EEDFADE, flags 1, with seven parameters: the code
// address of the raise (the return address into the exported function), the
// object, then EBX, ESI, EDI, EBP and ESP as they were at the raise.
// Never returns to the caller.
[[noreturn]] void RaiseErrorObject(abi::ErrorObject* object) noexcept;

// Runs `body` (a callable with no arguments, holding its argument references
// and temporaries in its own scope) and gives its result; an error that leaves
// it is raised to the host as a structured exception. Never throws.
template <class Body>
auto GuardedExport(Body&& body) noexcept -> decltype(body()) {
  using Result = decltype(body());
  if constexpr (std::is_void_v<Result>) {
    auto run = [](void* context) { (*static_cast<std::remove_reference_t<Body>*>(context))(); };
    if (abi::ErrorObject* error = RunCatching(run, &body)) RaiseErrorObject(error);
  } else {
    struct Call {
      std::remove_reference_t<Body>* body;
      Result result;
    } call{&body, Result{}};
    auto run = [](void* context) {
      auto* c = static_cast<Call*>(context);
      c->result = (*c->body)();
    };
    if (abi::ErrorObject* error = RunCatching(run, &call)) RaiseErrorObject(error);
    return call.result;
  }
}

}  // namespace jek::boundary
