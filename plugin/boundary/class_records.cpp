// SPDX-License-Identifier: MIT
#include "boundary/class_records.h"

#include <cstddef>

#include "boundary/error_objects.h"

namespace jek::boundary {
namespace {

constexpr ShortName kExceptionName("Exception");
constexpr ShortName kConvertErrorName("EConvertError");
constexpr ShortName kOutOfMemoryName("EOutOfMemory");
constexpr ShortName kInvalidPointerName("EInvalidPointer");
// A length byte directly followed by the characters, no padding, no terminator.
static_assert(sizeof kExceptionName == 1 + 9 && offsetof(ShortName<10>, Chars) == 1);
static_assert(sizeof kInvalidPointerName == 1 + 15);

// Every record names the one destructor: all error objects have the same three words.
constexpr ClassRecord MakeRecord(const ClassRecord& self, const void* name,
                                 const void* const* parent) {
  return ClassRecord{&self.AtP,          {}, name, abi::kErrorInstanceSize, parent, {},
                     DestroyErrorObject, 0};
}

// The root of the hierarchy: its parent word is 0.
constinit const ClassRecord kExceptionClass = MakeRecord(kExceptionClass, &kExceptionName, nullptr);
// The word that the derived records' parent entries point at.
constinit const void* const kExceptionRef = &kExceptionClass.AtP;

constinit const ClassRecord kConvertErrorClass =
    MakeRecord(kConvertErrorClass, &kConvertErrorName, &kExceptionRef);
constinit const ClassRecord kOutOfMemoryClass =
    MakeRecord(kOutOfMemoryClass, &kOutOfMemoryName, &kExceptionRef);
constinit const ClassRecord kInvalidPointerClass =
    MakeRecord(kInvalidPointerClass, &kInvalidPointerName, &kExceptionRef);

}  // namespace

const void* ClassOf(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::ConvertError:
      return &kConvertErrorClass.AtP;
    case ErrorKind::OutOfMemory:
      return &kOutOfMemoryClass.AtP;
    case ErrorKind::InvalidPointer:
      return &kInvalidPointerClass.AtP;
  }
  return &kExceptionClass.AtP;
}

}  // namespace jek::boundary
