// SPDX-License-Identifier: MIT
#include "host/seh_guard.h"

#include "host/exception_list.h"
#include "host/windows_api.h"

namespace jek::host {
namespace {

// The frame on the stack: the first two words are what the system's
// exception dispatcher reads (next registration, handler).
struct GuardFrame {
  GuardFrame* next;
  void* handler;
  void* resume[5];  // __builtin_setjmp's buffer
  uint32_t code;
  CaughtException* caught;
};

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* establisher,
                                                      CONTEXT*, void*) {
  // Called a second time while unwinding (ours or someone else's): nothing to do.
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
    return ExceptionContinueSearch;
  }
  auto* frame = static_cast<GuardFrame*>(establisher);
  if (frame->code != kEveryException && record->ExceptionCode != frame->code) {
    return ExceptionContinueSearch;
  }

  CaughtException& out = *frame->caught;
  out.code = record->ExceptionCode;
  out.flags = record->ExceptionFlags;
  out.parameter_count = record->NumberParameters;
  for (DWORD i = 0; i < EXCEPTION_MAXIMUM_PARAMETERS; ++i) {
    out.parameters[i] =
        i < record->NumberParameters ? static_cast<uint32_t>(record->ExceptionInformation[i]) : 0;
  }
  out.address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->ExceptionAddress));

  // Give the frames above ours their unwind call and drop them from the list;
  // RtlUnwind returns here with our frame at the head.
  RtlUnwind(frame, nullptr, record, nullptr);
  __builtin_longjmp(frame->resume, 1);
}

}  // namespace

__attribute__((noinline)) bool RunGuarded(void (*body)(void*), void* context, uint32_t code,
                                          CaughtException* caught) noexcept {
  // volatile: the frame is read after __builtin_longjmp, when no register
  // can be trusted to hold any of it. Not zeroed: every field is written
  // before the frame is registered, and the guard runs on every call.
  volatile GuardFrame storage;
  auto* frame = const_cast<GuardFrame*>(&storage);
  frame->handler = reinterpret_cast<void*>(&GuardHandler);
  frame->code = code;
  frame->caught = caught;
  if (__builtin_setjmp(frame->resume) != 0) {
    SetExceptionListHead(frame->next);
    return true;
  }
  frame->next = ExceptionListHead<GuardFrame>();
  SetExceptionListHead(frame);
  body(context);
  SetExceptionListHead(frame->next);
  return false;
}

}  // namespace jek::host
