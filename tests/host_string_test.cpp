#include "core/host_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "tests/support/memory_test.h"

namespace jek {
namespace {

using namespace std::string_literals;
using testing::HeldText;
using testing::MakeRecord;
using testing::Str;

class HostStringTest : public testing::MemoryTest {};

// Built at compile time into read-only data: a write to its RefCount faults
// the test. The same path through a page the host made read-only is in
// tests/wine/string_exchange_test.cpp.
const ConstantRecord kConstant("constant");

TEST_F(HostStringTest, RecordLayoutIsTheHostsOwn) {
  HeldText s("abc");
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.get().chars);
  int32_t ref_count, length;
  std::memcpy(&ref_count, bytes - 8, 4);
  std::memcpy(&length, bytes - 4, 4);
  EXPECT_EQ(ref_count, 1);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(bytes[3], 0) << "terminator right after the characters";
  EXPECT_EQ(memory().BlockSize(bytes - 8), 3 + 9);
}

TEST_F(HostStringTest, EmptyTextIsAlwaysNull) {
  HostString v = MakeRecord("x");
  FromBytes(&v, "");
  EXPECT_FALSE(v);
  EXPECT_FALSE(Allocate(0));
  EXPECT_FALSE(Allocate(-5));
  EXPECT_EQ(memory().Requests(), 1) << "no block is ever asked for an empty text";
}

TEST_F(HostStringTest, AllocateSetsTerminatorBeforeAnyCharacterIsWritten) {
  HostString s = Allocate(5);
  EXPECT_EQ(s.chars[5], '\0');
  EXPECT_EQ(static_cast<unsigned char>(s.chars[0]), 0xA5) << "characters are left as obtained";
  EXPECT_EQ(LengthOf(s), 5);
  EXPECT_EQ(RefCountOf(s), 1);
  Release(&s);
  EXPECT_FALSE(s);
}

TEST_F(HostStringTest, AssignSharesRecordsAndCopiesConstants) {
  HeldText host("shared");
  HostString v{};
  Assign(&v, host.get());
  EXPECT_EQ(v, host.get()) << "no copy of the characters";
  EXPECT_EQ(RefCountOf(host.get()), 2);

  Assign(&v, kConstant.Value());
  EXPECT_NE(v.chars, kConstant.chars) << "a constant is copied when stored";
  EXPECT_EQ(Str(v), "constant");
  EXPECT_EQ(RefCountOf(v), 1);
  EXPECT_EQ(RefCountOf(host.get()), 1) << "the old value was given up";

  Assign(&v, v);
  EXPECT_EQ(RefCountOf(v), 1) << "assigning a variable its own value keeps the record";
  EXPECT_EQ(Str(v), "constant");

  Assign(&v, HostString{});
  EXPECT_FALSE(v);
}

TEST_F(HostStringTest, ReleaseFreesOnlyTheLastReference) {
  HostString a = MakeRecord("abc");
  HostString b{};
  Assign(&b, a);
  const int64_t frees = memory().Frees();
  Release(&a);
  EXPECT_FALSE(a);
  EXPECT_EQ(memory().Frees(), frees);
  EXPECT_EQ(RefCountOf(b), 1);
  Release(&b);
  EXPECT_EQ(memory().Frees(), frees + 1);
  Release(&b);  // null: nothing happens

  HostString constant = kConstant.Value();
  Release(&constant);
  EXPECT_FALSE(constant);
}

TEST_F(HostStringTest, FromBytesMayReadTheVariablesOwnText) {
  HostString v = MakeRecord("hello world");
  FromBytes(&v, View(v).substr(6));
  EXPECT_EQ(Str(v), "world");
  EXPECT_EQ(RefCountOf(v), 1);
  Release(&v);
}

TEST_F(HostStringTest, LengthsBeyondTheSignedRangeRaiseOutOfMemory) {
  HostString v = MakeRecord("abc");
  const int64_t requests = memory().Requests();
  const struct {
    const char* label;
    void (*call)(HostString*);
  } cases[] = {
      {"Allocate near the limit", [](HostString*) { (void)Allocate(INT32_MAX - 8); }},
      {"Allocate past the limit", [](HostString*) { (void)Allocate(int64_t{INT32_MAX} + 1); }},
  };
  for (const auto& c : cases) {
    try {
      c.call(&v);
      ADD_FAILURE() << c.label;
    } catch (const PluginError& e) {
      EXPECT_EQ(e.Kind(), ErrorKind::OutOfMemory) << c.label;
      EXPECT_STREQ(e.what(), "Out of memory");
    }
  }
  EXPECT_EQ(memory().Requests(), requests) << "the manager is never asked for a wrapped size";
  EXPECT_EQ(Str(v), "abc");
  Release(&v);
}

TEST_F(HostStringTest, ManagerFailuresBecomeTheTwoMemoryErrors) {
  memory().FailRequest(1);
  try {
    (void)MakeRecord("abc");
    ADD_FAILURE() << "allocation did not fail";
  } catch (const PluginError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::OutOfMemory);
    EXPECT_EQ(ClassNameOf(e.Kind()), "EOutOfMemory");
  }

  HostString v = MakeRecord("abc");
  const HostString refused = v;
  memory().RefuseFrees(true);
  try {
    Release(&v);
    ADD_FAILURE() << "free was not refused";
  } catch (const PluginError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidPointer);
    EXPECT_STREQ(e.what(), "Invalid pointer operation");
    EXPECT_EQ(ClassNameOf(e.Kind()), "EInvalidPointer");
  }
  EXPECT_FALSE(v) << "the variable is emptied before the free";
  memory().RefuseFrees(false);
  // The refused block is still the manager's: hand it back for the leak check.
  EXPECT_TRUE(memory().Owns(HeaderOf(refused)));
  FreeBlock(HeaderOf(refused));
}

}  // namespace
}  // namespace jek
