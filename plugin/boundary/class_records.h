/* SPDX-License-Identifier: MIT */
// Class records for the error objects, in the form of the host's run-time
// object model, so that a host written for that run-time can read an error's
// class name and destroy it the way it destroys its own exceptions.
//
// An error object's first word points at place P of its class record; the
// words that matter lie at negative offsets from P (abi/shared_abi.h):
//   P-76  P itself
//   P-44  the class name: one length byte, then the characters
//   P-40  the instance size, 12
//   P-36  the address of a word holding the parent's P (0 for the root)
//   P-4   the destructor, regparm(3): object in EAX, flag in DL
// Every other word of the 76 bytes before P is 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/shared_abi.h"
#include "core/errors.h"

namespace jek::boundary {

static_assert(sizeof(void*) == 4, "the class record is a 32-bit layout");

// The destructor of an error object, called by the host's run-time: the object
// in EAX, the flag in DL (upper bits of EDX undefined), nothing on the stack.
// A nonzero flag also frees the object's block.
using ErrorDestructor = void(__attribute__((regparm(3))) *)(abi::ErrorObject* object,
                                                            uint32_t flag);

// A class name as the host's run-time stores it: a length byte, then the
// bytes, no terminator. Built at compile time from a literal of 1 to 255 bytes.
template <std::size_t N>
struct ShortName {
  static_assert(N >= 2 && N - 1 <= 255, "a short name holds 1 to 255 bytes");
  uint8_t Length = static_cast<uint8_t>(N - 1);
  char Chars[N - 1] = {};

  constexpr explicit ShortName(const char (&text)[N]) {
    for (std::size_t i = 0; i + 1 < N; ++i) Chars[i] = text[i];
  }
};

// One class record: the 76 bytes before P, then the word at P. Static,
// read-only data of the library; its addresses are filled in at load by the
// loader's relocations.
struct ClassRecord {
  const void* Self;           // P-76: &AtP
  uint32_t Unused72to48[7];   // P-72 .. P-48
  const void* Name;           // P-44: a ShortName
  int32_t InstanceSize;       // P-40
  const void* const* Parent;  // P-36: address of the parent's class reference
  uint32_t Unused32to8[7];    // P-32 .. P-8
  ErrorDestructor Destroy;    // P-4
  uint32_t AtP;               // P: no virtual methods of its own follow
};

// The layout is the host's; pin every offset relative to P.
// The distance from P of a byte offset into ClassRecord.
constexpr std::ptrdiff_t FromP(std::size_t offset) {
  return static_cast<std::ptrdiff_t>(offset) -
         static_cast<std::ptrdiff_t>(offsetof(ClassRecord, AtP));
}
static_assert(offsetof(ClassRecord, AtP) == abi::kClassRecordBytesBeforeP);
static_assert(FromP(offsetof(ClassRecord, Self)) == abi::kClassSelfOffset);
static_assert(FromP(offsetof(ClassRecord, Name)) == abi::kClassNameOffset);
static_assert(FromP(offsetof(ClassRecord, InstanceSize)) == abi::kClassInstanceSizeOffset);
static_assert(FromP(offsetof(ClassRecord, Parent)) == abi::kClassParentOffset);
static_assert(FromP(offsetof(ClassRecord, Destroy)) == abi::kClassDestroyOffset);
static_assert(sizeof(ClassRecord) == abi::kClassRecordBytesBeforeP + 4);
static_assert(sizeof(abi::ErrorObject) == abi::kErrorInstanceSize);

// The class reference (address of P) of the record of `kind`. Never throws.
const void* ClassOf(ErrorKind kind) noexcept;

}  // namespace jek::boundary
