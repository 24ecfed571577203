// SPDX-License-Identifier: MIT
#include "boundary/error_objects.h"

#include <cstdint>
#include <new>

#include "boundary/class_records.h"
#include "core/memory_manager.h"

namespace jek::boundary {
namespace {

abi::ErrorObject* prepared_out_of_memory = nullptr;
abi::ErrorObject* prepared_invalid_pointer = nullptr;

uint32_t Word(const void* address) noexcept {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

HostString MessageOf(const abi::ErrorObject& object) noexcept {
  return HostString{reinterpret_cast<char*>(static_cast<uintptr_t>(object.Message))};
}

// A new object of `kind` with `message` (the caller's reference passes to it)
// in a block from the routed manager. Throws OutOfMemory.
abi::ErrorObject* NewObject(ErrorKind kind, HostString message) {
  void* block = ObtainBlock(sizeof(abi::ErrorObject));
  return new (block) abi::ErrorObject{Word(ClassOf(kind)), Word(message.chars), 0};
}

bool IsPrepared(const abi::ErrorObject* object) noexcept {
  return object == prepared_out_of_memory || object == prepared_invalid_pointer;
}

}  // namespace

void PrepareMemoryErrors() {
  FreeMemoryErrors();
  try {
    prepared_out_of_memory =
        NewObject(ErrorKind::OutOfMemory, FixedMessageOf(ErrorKind::OutOfMemory));
    prepared_invalid_pointer =
        NewObject(ErrorKind::InvalidPointer, FixedMessageOf(ErrorKind::InvalidPointer));
  } catch (...) {
    FreeMemoryErrors();
    throw;
  }
}

void FreeMemoryErrors() noexcept {
  for (abi::ErrorObject** object : {&prepared_out_of_memory, &prepared_invalid_pointer}) {
    void* block = *object;
    *object = nullptr;
    try {
      FreeBlock(block);
    } catch (...) {
      // The private heap refused a block it gave: nothing left to do at unload.
    }
  }
}

abi::ErrorObject* PreparedError(ErrorKind kind) noexcept {
  return kind == ErrorKind::InvalidPointer ? prepared_invalid_pointer : prepared_out_of_memory;
}

abi::ErrorObject* MakeErrorObject(const PluginError& error) noexcept {
  if (error.Kind() == ErrorKind::OutOfMemory || error.Kind() == ErrorKind::InvalidPointer)
    return PreparedError(error.Kind());
  try {
    // The object holds a reference of its own: the exception gives up its
    // one when the catch block that called us ends.
    HostString message;
    Assign(&message, error.Message());
    try {
      return NewObject(error.Kind(), message);
    } catch (...) {
      Release(&message);
      throw;
    }
  } catch (...) {
    return PreparedError(ErrorKind::OutOfMemory);
  }
}

void DestroyErrorObject(abi::ErrorObject* object, uint32_t flag) noexcept {
  if (object == nullptr || IsPrepared(object)) return;
  // Only the low byte (DL) carries the flag.
  const bool free_object = static_cast<uint8_t>(flag) != 0;
  try {
    HostString message = MessageOf(*object);
    object->Message = 0;
    Release(&message);
  } catch (...) {
    // A refused free cannot be reported to the host's run-time from here.
  }
  if (!free_object) return;
  try {
    FreeBlock(object);
  } catch (...) {
    // As above.
  }
}

}  // namespace jek::boundary
