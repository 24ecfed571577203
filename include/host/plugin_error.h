/* SPDX-License-Identifier: MIT */
// The error a plug-in raised, as the host sees it: the structured exception's
// record and what its error object said through its class record.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/seh_guard.h"

namespace jek::host {

struct RaisedError {
  CaughtException exception{};       // code, flags and parameters as raised
  uint32_t object = 0;               // parameter 1: the error object (destroyed by now)
  uint32_t class_place = 0;          // P, the object's first word
  bool class_self_matches = false;   // the word at P-76 is P
  int32_t instance_size = 0;         // the word at P-40
  std::vector<std::string> classes;  // class name, then each parent's, outermost last
  std::string message;               // the HostString at object+4, byte for byte
  uint32_t message_value = 0;        // that HostString's value (freed by now)
  int32_t help_context = 0;          // the word at object+8
  std::string destroy_failure;       // an error the destructor raised, "" when none

  const std::string& ClassName() const noexcept;
};

// An error raised by a plug-in, as a C++ exception. what() is
// "<class name>: <message>".
class PluginException : public std::runtime_error {
 public:
  explicit PluginException(RaisedError error);
  const RaisedError& Error() const noexcept { return error_; }
  const std::string& ClassName() const noexcept { return error_.ClassName(); }
  const std::string& Message() const noexcept { return error_.message; }

 private:
  RaisedError error_;
};

// Reads the error object of a caught exception (parameter 1): names through
// its class record (length-prefixed name at P-44, parent link at P-36), the
// message and help context, then destroys the object through the destructor
// at P-4 (object in EAX, flag 1 in DL). The host owns the object from the
// raise on, so this must be called exactly once per caught exception.
// Throws std::runtime_error when the exception carries no object.
RaisedError TakeRaisedError(const CaughtException& exception);

}  // namespace jek::host
