// SPDX-License-Identifier: MIT
#include "core/host_string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "tests/support/memory_test.h"

namespace jek {
namespace {

using namespace std::string_literals;
using testing::HeldText;
using testing::MakeRecord;
using testing::Str;

// Exercises the counted text records shared with a host: how a block is laid out, who holds a
// reference and when a block is freed. The tests make records, pass them through Assign, Release,
// RetainHeld or AssignTwice, and read the count back with RefCountOf. The fixture's memory manager
// counts requests and frees and can be told to refuse them. A HostString is a bare handle, so
// copying one takes no reference, and references have to be balanced by hand.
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
  // 12 bytes for three characters: 8 for the count and the length before the text, 3 for the text
  // and 1 for the terminator.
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

  // The record has one holder, so it would be freed here if the old value were released before the
  // new one was retained.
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

  // Release has to recognise the constant and only null the variable, since lowering its count
  // would write to read-only data.
  HostString constant = kConstant.Value();
  Release(&constant);
  EXPECT_FALSE(constant);
}

TEST_F(HostStringTest, FromBytesMayReadTheVariablesOwnText) {
  HostString v = MakeRecord("hello world");
  // The view starts at offset 6 of v's own block, so "world" must be copied out before the old
  // record is released.
  FromBytes(&v, View(v).substr(6));
  EXPECT_EQ(Str(v), "world");
  EXPECT_EQ(RefCountOf(v), 1);
  Release(&v);
}

TEST_F(HostStringTest, LengthsBeyondTheSignedRangeRaiseOutOfMemory) {
  HostString v = MakeRecord("abc");
  const int64_t requests = memory().Requests();
  // A block needs 9 bytes beyond its characters, so INT32_MAX - 8 characters come to INT32_MAX + 1
  // bytes, the first size a signed 32-bit number cannot hold. The second length is too large by
  // itself and is passed as 64 bits so that it arrives unwrapped.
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

TEST_F(HostStringTest, RetainHeldAddsOneReferenceWhateverTheHolders) {
  const struct {
    const char* label;
    int32_t holders;  // the caller's variable, and as many more
  } cases[] = {
      {"the variable alone", 1}, {"shared with one more", 2}, {"shared with four more", 5}};
  for (const auto& c : cases) {
    HostString v = MakeRecord("held");
    // Starts at 1 because MakeRecord's own reference is the first holder.
    for (int32_t i = 1; i < c.holders; ++i) Retain(v);
    RetainHeld(v);
    EXPECT_EQ(RefCountOf(v), c.holders + 1) << c.label;
    // Gives up holders + 1 references through copies, because Release nulls the variable it is
    // given. The last pass frees the block, so v must not be used after it.
    for (int32_t i = 0; i <= c.holders; ++i) {
      HostString holder = v;
      Release(&holder);
    }
  }
  RetainHeld(HostString{});
  RetainHeld(kConstant.Value());
  EXPECT_EQ(RefCountOf(kConstant.Value()), -1) << "a constant is never counted";
}

// Other threads hold references of their own and change the count with bus
// locks while references are taken here; then they give theirs up one by one,
// until the variable is the only holder. No change may be lost.
TEST_F(HostStringTest, RetainHeldLosesNoChangeOfOtherHolders) {
  constexpr int kThreads = 3;
  constexpr int kRounds = 100000;
  HostString v = MakeRecord("shared");
  for (int t = 0; t < kThreads; ++t) Retain(v);
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      HostString mine = v;  // the reference taken for this thread above
      // Thread t runs (t + 1) * 100000 rounds, so the threads tend to end at different times and
      // the count drops while RetainHeld is still at work.
      for (int round = 0; round < kRounds * (t + 1); ++round) {
        Retain(mine);
        HostString extra = mine;
        Release(&extra);
      }
      // Given up before running is lowered, so once the main loop reads 0 no thread holds a
      // reference any more.
      Release(&mine);
      running.fetch_sub(1);
    });
  }
  int64_t taken = 0;
  while (running.load() > 0 || taken < kRounds) {
    RetainHeld(v);
    HostString fetched = v;
    Release(&fetched);
    ++taken;
  }
  for (std::thread& t : threads) t.join();
  // 1 from MakeRecord plus 3 retained for the threads, less the 3 they released; the other
  // references were each taken and given up in pairs.
  EXPECT_EQ(RefCountOf(v), 1) << "after " << taken << " references taken and given up here";
  Release(&v);
}

TEST_F(HostStringTest, AssignTwiceTakesTwoReferencesAndGivesUpTheOldValue) {
  HostString s = MakeRecord("new");
  HostString first = MakeRecord("old"), second{};
  const int64_t frees = memory().Frees();
  AssignTwice(&first, s);
  EXPECT_EQ(first, s);
  EXPECT_EQ(memory().Frees(), frees + 1) << "the old value's only reference was given up";
  EXPECT_EQ(RefCountOf(s), 3) << "the caller, the variable and the one to hand over";
  // Adopt stores the handle without counting: the third reference, the one to hand over, now
  // belongs to second.
  Adopt(&second, s);
  EXPECT_EQ(second, s);
  EXPECT_EQ(RefCountOf(s), 3);
  Release(&first);
  Release(&second);

  // The old value's free refused: the reference to hand over is given back.
  HostString old = MakeRecord("refused");
  // Keeps the block's address, because old already holds the new value when the free is refused.
  const HostString refused = old;
  memory().RefuseFrees(true);
  try {
    AssignTwice(&old, s);
    ADD_FAILURE() << "free was not refused";
  } catch (const PluginError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidPointer);
  }
  memory().RefuseFrees(false);
  EXPECT_EQ(old, s) << "the variable holds the new value all the same";
  // 1 before the call, 3 with both new references, 2 once the one to hand over is given back.
  EXPECT_EQ(RefCountOf(s), 2) << "the caller and the variable";
  FreeBlock(HeaderOf(refused));
  Release(&old);
  Release(&s);
}

TEST_F(HostStringTest, ManagerFailuresBecomeTheTwoMemoryErrors) {
  // Fails the next request only: the MakeRecord after this try block succeeds.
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
