// SPDX-License-Identifier: MIT
// The class names and fixed messages that the error objects carry to the host,
// which tells the kinds apart by the class name alone.
#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "core/host_string.h"

namespace jek {
namespace {

TEST(ErrorKinds, EachHasTheHostsClassNameAndItsFixedMessage) {
  const struct {
    ErrorKind kind;
    const char* class_name;
    const char* message;  // null: none fixed, the message is made per error
  } cases[] = {
      {ErrorKind::ConvertError, "EConvertError", nullptr},
      {ErrorKind::OutOfMemory, "EOutOfMemory", "Out of memory"},
      {ErrorKind::InvalidPointer, "EInvalidPointer", "Invalid pointer operation"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassNameOf(c.kind), c.class_name);
    const HostString message = FixedMessageOf(c.kind);
    if (c.message == nullptr) {
      EXPECT_FALSE(message) << c.class_name;
      continue;
    }
    EXPECT_EQ(View(message), c.message) << c.class_name;
    // A constant: raising the error needs no block, even with none left.
    EXPECT_EQ(RefCountOf(message), -1) << c.class_name;
  }
}

TEST(ErrorKinds, TheMemoryErrorsRaiseTheirFixedMessage) {
  const struct {
    ErrorKind kind;
    void (*raise)();
  } cases[] = {
      {ErrorKind::OutOfMemory, RaiseOutOfMemory},
      {ErrorKind::InvalidPointer, RaiseInvalidPointer},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << ClassNameOf(c.kind) << ": nothing raised";
    } catch (const PluginError& e) {
      EXPECT_EQ(e.Kind(), c.kind);
      EXPECT_EQ(e.Message(), FixedMessageOf(c.kind)) << "the constant itself, not a copy";
    }
  }
}

}  // namespace
}  // namespace jek
