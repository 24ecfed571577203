/* SPDX-License-Identifier: MIT */
// The error kinds that can leave the plug-in, as one C++ exception type.
//
// Inside the plug-in errors are ordinary C++ exceptions; only the outermost
// exported frame turns them into what the host expects.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "core/host_string.h"

namespace jek {

enum class ErrorKind : uint8_t {
  ConvertError,    // a text that is not a valid integer
  OutOfMemory,     // the memory manager had no block to give
  InvalidPointer,  // the memory manager refused to free a block
};

// The host's class name of the kind: "EConvertError", "EOutOfMemory", "EInvalidPointer".
std::string_view ClassNameOf(ErrorKind kind) noexcept;

// The fixed message of the two memory kinds, as a constant host string
// ("Out of memory", "Invalid pointer operation"). Null for ConvertError.
HostString FixedMessageOf(ErrorKind kind) noexcept;

// An error of one kind with its message as a host string. The exception owns
// one reference to the message (none for a constant); copying retains it.
class PluginError : public std::exception {
 public:
  // Adopts `message`: the caller's reference passes to the exception.
  PluginError(ErrorKind kind, HostString message) noexcept;
  PluginError(const PluginError& other) noexcept;
  PluginError& operator=(const PluginError&) = delete;
  ~PluginError() override;

  ErrorKind Kind() const noexcept { return kind_; }
  // The message, still owned by the exception.
  HostString Message() const noexcept { return message_; }
  // The message bytes, NUL-terminated (the record always is; "" when empty).
  const char* what() const noexcept override;

 private:
  ErrorKind kind_;
  HostString message_;
};

// Throw the two memory errors with their fixed messages; allocate nothing.
[[noreturn]] void RaiseOutOfMemory();
[[noreturn]] void RaiseInvalidPointer();

// Throws ConvertError with the message "'<text>' is not a valid integer value",
// the text byte for byte. Throws OutOfMemory when the message cannot be made.
[[noreturn]] void RaiseConvertError(std::string_view text);

}  // namespace jek
