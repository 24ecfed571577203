/* SPDX-License-Identifier: MIT */
// A structured-exception guard for MinGW g++, which has no __try.
//
// The guard pushes a registration frame on the thread's exception list
// (fs:[0]). Its handler takes only the exception code it was set up for (or
// every one):
// it copies the exception record, unwinds the frames above its own with
// RtlUnwind and resumes in the guard with __builtin_longjmp. Every other
// exception passes on. Works repeatedly and on any thread.
#pragma once

#include <cstdint>

namespace jek::host {

// What the handler copied from the exception record. RunGuarded writes every
// field when it catches and none otherwise; the fields have no initialisers,
// so that a guard on every call does not zero 76 bytes first (value-initialise
// with {} for zeros).
struct CaughtException {
  uint32_t code;
  uint32_t flags;
  uint32_t parameter_count;
  uint32_t parameters[15];  // those past parameter_count are 0
  uint32_t address;         // where the dispatcher says it was raised
};

// The code for a guard that takes every structured exception: for calls of
// code that may fault in any way, and for reads of memory that may not be
// there. (No exception is raised with the code 0.)
inline constexpr uint32_t kEveryException = 0;

// Runs body(context) inside the guard. Returns false when the body returned,
// true when the structured exception `code` left it, or any one for
// kEveryException (then *caught holds the record). The body must not let a C++ exception escape:
// that would unwind past the registered frame. Other structured exceptions are not handled.
bool RunGuarded(void (*body)(void*), void* context, uint32_t code,
                CaughtException* caught) noexcept;

}  // namespace jek::host
