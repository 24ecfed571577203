/* SPDX-License-Identifier: MIT */
// What crosses between a host and the plug-in besides host strings (whose
// record layout is abi/string_record.h): the record through which the host
// publishes its memory manager, and the structured exception and error object
// through which an error leaves the plug-in.
//
// Both sides of the 32-bit build read these definitions; addresses are written
// as 32-bit words so that the header means the same to every compiler. The
// numbers are those of the C header abi/jek_plugin.h, and the records are
// held to its records' layout; the prose version, for hosts written in other
// languages, is docs/abi.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/jek_plugin.h"

namespace jek::abi {

// --- The published memory manager --------------------------------------------

// The 64 KiB-aligned address of the page that holds the record.
inline constexpr uint32_t kSharedManagerPlace = JEK_SHARED_MANAGER_PLACE;
inline constexpr uint32_t kSharedManagerPageSize = JEK_SHARED_MANAGER_PAGE_SIZE;
inline constexpr uint32_t kSharedManagerSignature = JEK_SHARED_MANAGER_SIGNATURE;  // "FSMM"
inline constexpr uint32_t kSharedManagerVersion = JEK_SHARED_MANAGER_VERSION;

// The record at kSharedManagerPlace, little-endian 32-bit words. The three
// functions are stdcall:
//   Obtain: void*   (int32_t size)               null when no memory is left
//   Free:   int32_t (void* block)                0 for success
//   Resize: void*   (void* block, int32_t size)  null when no memory is left
struct SharedManagerRecord {
  uint32_t Signature;  // kSharedManagerSignature
  uint32_t Version;    // kSharedManagerVersion
  uint32_t Self;       // the record's own address, kSharedManagerPlace
  uint32_t Obtain;
  uint32_t Free;
  uint32_t Resize;
};
static_assert(sizeof(SharedManagerRecord) == 24);
static_assert(offsetof(SharedManagerRecord, Obtain) == 12);
static_assert(offsetof(SharedManagerRecord, Free) == 16);
static_assert(offsetof(SharedManagerRecord, Resize) == 20);
static_assert(sizeof(SharedManagerRecord) == sizeof(JekSharedManagerRecord) &&
              offsetof(SharedManagerRecord, Self) == offsetof(JekSharedManagerRecord, Self) &&
              offsetof(SharedManagerRecord, Obtain) == offsetof(JekSharedManagerRecord, Obtain) &&
              offsetof(SharedManagerRecord, Free) == offsetof(JekSharedManagerRecord, Free) &&
              offsetof(SharedManagerRecord, Resize) == offsetof(JekSharedManagerRecord, Resize));

// --- Errors ------------------------------------------------------------------

inline constexpr uint32_t kErrorExceptionCode = JEK_ERROR_EXCEPTION_CODE;
inline constexpr uint32_t kErrorExceptionFlags = JEK_ERROR_EXCEPTION_FLAGS;  // not continuable
inline constexpr uint32_t kErrorExceptionParameters = JEK_ERROR_PARAMETERS;
// Parameter 0: the code address of the raise; 1: the error object; 2..6: saved registers.
inline constexpr uint32_t kErrorParameterAddress = JEK_ERROR_PARAMETER_ADDRESS;
inline constexpr uint32_t kErrorParameterObject = JEK_ERROR_PARAMETER_OBJECT;

// The error object, allocated with its message from the shared manager.
struct ErrorObject {
  uint32_t ClassRef;    // points at place P of the class record
  uint32_t Message;     // a host string value
  int32_t HelpContext;  // 0
};
static_assert(sizeof(ErrorObject) == 12);
static_assert(sizeof(ErrorObject) == sizeof(JekErrorObject) &&
              offsetof(ErrorObject, Message) == offsetof(JekErrorObject, Message) &&
              offsetof(ErrorObject, HelpContext) == offsetof(JekErrorObject, HelpContext));

// The class record: 76 bytes of words that lie before place P, read at
// negative offsets from P. All words not named here are 0.
inline constexpr int32_t kClassRecordBytesBeforeP = JEK_CLASS_RECORD_BYTES_BEFORE_P;
inline constexpr int32_t kClassSelfOffset = JEK_CLASS_SELF_OFFSET;  // P itself
inline constexpr int32_t kClassNameOffset = JEK_CLASS_NAME_OFFSET;  // length-prefixed class name
inline constexpr int32_t kClassInstanceSizeOffset = JEK_CLASS_INSTANCE_SIZE_OFFSET;  // 12
inline constexpr int32_t kClassParentOffset =
    JEK_CLASS_PARENT_OFFSET;  // address of a word holding the parent's P
// The destructor, regparm(3): the object in EAX, a flag in DL (non-zero frees).
inline constexpr int32_t kClassDestroyOffset = JEK_CLASS_DESTROY_OFFSET;
inline constexpr int32_t kErrorInstanceSize = JEK_ERROR_INSTANCE_SIZE;

}  // namespace jek::abi
