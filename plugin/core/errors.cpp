// SPDX-License-Identifier: MIT
#include "core/errors.h"

#include <cstring>

namespace jek {
namespace {

constexpr char kTemplateHead[] = "'";
constexpr char kTemplateTail[] = "' is not a valid integer value";

const ConstantRecord kOutOfMemoryText("Out of memory");
const ConstantRecord kInvalidPointerText("Invalid pointer operation");

}  // namespace

std::string_view ClassNameOf(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::ConvertError:
      return "EConvertError";
    case ErrorKind::OutOfMemory:
      return "EOutOfMemory";
    case ErrorKind::InvalidPointer:
      return "EInvalidPointer";
  }
  return "Exception";
}

HostString FixedMessageOf(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::OutOfMemory:
      return kOutOfMemoryText.Value();
    case ErrorKind::InvalidPointer:
      return kInvalidPointerText.Value();
    case ErrorKind::ConvertError:
      break;
  }
  return {};
}

PluginError::PluginError(ErrorKind kind, HostString message) noexcept
    : kind_(kind), message_(message) {}

PluginError::PluginError(const PluginError& other) noexcept
    : std::exception(other), kind_(other.kind_), message_(other.message_) {
  // Both exceptions release the record when destroyed, so the copy needs its own reference.
  Retain(message_);
}

PluginError::~PluginError() {
  // Release can throw, and an exception leaving a destructor would end the process.
  try {
    Release(&message_);
  } catch (...) {
    // A refused free of the message cannot be reported from here.
  }
}

const char* PluginError::what() const noexcept { return message_ ? message_.chars : ""; }

void RaiseOutOfMemory() { throw PluginError(ErrorKind::OutOfMemory, kOutOfMemoryText.Value()); }

void RaiseInvalidPointer() {
  throw PluginError(ErrorKind::InvalidPointer, kInvalidPointerText.Value());
}

void RaiseConvertError(std::string_view text) {
  // Each `sizeof` counts a NUL, hence the - 1: for "12x" the length is 1 + 3 + 30 = 34. Allocate
  // adds the terminator.
  const int64_t length = static_cast<int64_t>(sizeof kTemplateHead - 1) +
                         static_cast<int64_t>(text.size()) +
                         static_cast<int64_t>(sizeof kTemplateTail - 1);
  HostString message = Allocate(length);
  char* out = message.chars;
  std::memcpy(out, kTemplateHead, sizeof kTemplateHead - 1);
  out += sizeof kTemplateHead - 1;
  // An empty view may have a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out += text.size();
  std::memcpy(out, kTemplateTail, sizeof kTemplateTail - 1);
  // The reference from Allocate passes to the exception, so no Retain is needed.
  throw PluginError(ErrorKind::ConvertError, message);
}

}  // namespace jek
