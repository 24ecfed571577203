// What crosses between a host and the plug-in besides host strings: the record
// through which the host publishes its memory manager, and the structured
// exception and error object through which an error leaves the plug-in.
//
// Both sides of the 32-bit build read these definitions; addresses are written
// as 32-bit words so that the header means the same to every compiler. The
// prose version, for hosts written in other languages, is docs/abi.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jek::abi {

// --- The published memory manager --------------------------------------------

// The 64 KiB-aligned address of the page that holds the record.
inline constexpr uint32_t kSharedManagerPlace = 0x1FFF0000u;
inline constexpr uint32_t kSharedManagerPageSize = 4096;
inline constexpr uint32_t kSharedManagerSignature = 0x4D4D5346u;  // "FSMM"
inline constexpr uint32_t kSharedManagerVersion = 1;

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

// --- Errors ------------------------------------------------------------------

inline constexpr uint32_t kErrorExceptionCode = 0x0EEDFADEu;
inline constexpr uint32_t kErrorExceptionFlags = 1;  // not continuable
inline constexpr uint32_t kErrorExceptionParameters = 7;
// Parameter 0: the code address of the raise; 1: the error object; 2..6: saved registers.
inline constexpr uint32_t kErrorParameterAddress = 0;
inline constexpr uint32_t kErrorParameterObject = 1;

// The error object, allocated with its message from the shared manager.
struct ErrorObject {
  uint32_t ClassRef;    // points at place P of the class record
  uint32_t Message;     // a host string value
  int32_t HelpContext;  // 0
};
static_assert(sizeof(ErrorObject) == 12);

// The class record: 76 bytes of words that lie before place P, read at
// negative offsets from P. All words not named here are 0.
inline constexpr int32_t kClassRecordBytesBeforeP = 76;
inline constexpr int32_t kClassSelfOffset = -76;          // P itself
inline constexpr int32_t kClassNameOffset = -44;          // length-prefixed class name
inline constexpr int32_t kClassInstanceSizeOffset = -40;  // 12
inline constexpr int32_t kClassParentOffset = -36;  // address of a word holding the parent's P
// The destructor, regparm(3): the object in EAX, a flag in DL (non-zero frees).
inline constexpr int32_t kClassDestroyOffset = -4;
inline constexpr int32_t kErrorInstanceSize = 12;

}  // namespace jek::abi
