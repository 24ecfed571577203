/* SPDX-License-Identifier: MIT */
// The error objects that travel to the host inside the structured exception:
// three words (class reference, message, help context 0).
#pragma once

#include "abi/shared_abi.h"
#include "core/errors.h"

namespace jek::boundary {

// Makes the two memory-error objects ("Out of memory", "Invalid pointer
// operation") from the memory routed now, the private heap during load.
// Their messages are constants of the library. Throws OutOfMemory, after
// giving back what it had already made.
void PrepareMemoryErrors();

// Frees the two objects made by PrepareMemoryErrors to the memory routed
// now (the private heap again at unload); nothing when they were never made.
// Never throws.
void FreeMemoryErrors() noexcept;

// The prepared object of OutOfMemory or InvalidPointer (OutOfMemory for any
// other kind); null before PrepareMemoryErrors. Never throws.
abi::ErrorObject* PreparedError(ErrorKind kind) noexcept;

// The object that carries `error` to the host. A memory error gives its
// prepared object; any other kind gets a new 12-byte object from the routed
// (shared) manager holding its own reference to the message. When that
// cannot be made, gives the prepared out-of-memory object. Never throws.
abi::ErrorObject* MakeErrorObject(const PluginError& error) noexcept;

// The destructor that every class record names (see class_records.h):
// releases the message and, for a nonzero flag, frees the object through the
// routed manager. A prepared object is left as it is. Never throws.
void DestroyErrorObject(abi::ErrorObject* object, uint32_t flag) noexcept
    __attribute__((regparm(3)));

}  // namespace jek::boundary
