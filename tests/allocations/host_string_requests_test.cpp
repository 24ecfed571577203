// SPDX-License-Identifier: MIT
// Requests that host-string operations make of the manager where nothing
// needs a block, and AppendPartsGrowing on the texts that make it tricky: its
// own text as a part, a constant, a shared record.
#include <gtest/gtest.h>

#include <string>

#include "core/host_string.h"
#include "tests/allocations/request_counter.h"
#include "tests/support/memory_test.h"

namespace jek {
namespace {

using testing::HeldText;
using testing::RequestCounter;
using testing::Str;

class HostStringRequestsTest : public testing::MemoryTest {};

const ConstantRecord kConstant("constant");

TEST_F(HostStringRequestsTest, NothingIsAskedWhereNothingChanges) {
  HeldText host("shared");
  HostString v{};
  Assign(&v, host.get());
  {
    const RequestCounter counter;
    Assign(&v, host.get());
    EXPECT_EQ(RefCountOf(host.get()), 2) << "the same reference again";
    HostString empty{};
    Assign(&empty, HostString{});
    Release(&empty);
    EXPECT_EQ(counter.Obtains() + counter.Resizes() + counter.Frees(), 0);
  }
  {
    // A variable of the host may hold a constant: storing it again copies it.
    HostString c = kConstant.Value();
    const RequestCounter counter;
    Assign(&c, kConstant.Value());
    EXPECT_EQ(counter.Obtains(), 1);
    EXPECT_NE(c.chars, kConstant.chars);
    EXPECT_EQ(Str(c), "constant");
    Release(&c);
    EXPECT_EQ(counter.Frees(), 1) << "the last holder frees";
  }
  Release(&v);
  EXPECT_EQ(RefCountOf(host.get()), 1);
}

TEST_F(HostStringRequestsTest, GrowingAppendReadsItsOwnTextWhereverItMoves) {
  const struct {
    const char* label;
    int32_t room;  // bytes the block has beyond the record, 0 to make it grow
  } cases[] = {{"the block grows (and moves)", 0}, {"the block has room", 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HostString v{};
    int32_t block_size = 0;
    AppendPartsGrowing(&v, block_size, {"abcdefghij"});  // a block with no room
    if (c.room > 0) AppendPartsGrowing(&v, block_size, {std::string(c.room, 'x')});
    if (c.room > 0) {  // back to the start, keeping the block and its room
      HeaderOf(v)->Length = 10;
      v.chars[10] = '\0';
    }
    const std::string text = Str(v);
    const HostString at = v;
    AppendPartsGrowing(&v, block_size, {View(v), "-", View(v).substr(1)});
    EXPECT_EQ(Str(v), text + text + "-" + text.substr(1));
    EXPECT_EQ(v.chars[LengthOf(v)], '\0');
    EXPECT_EQ(block_size, memory().BlockSize(v.chars - 8));
    EXPECT_EQ(v == at, c.room > 0) << "in place exactly when there was room";
    Release(&v);
  }
}

TEST_F(HostStringRequestsTest, GrowingAppendCopiesConstantsAndSharedRecords) {
  HostString v = kConstant.Value();
  int32_t block_size = 0;
  AppendPartsGrowing(&v, block_size, {"!"});
  EXPECT_EQ(Str(v), "constant!");
  EXPECT_NE(v.chars, kConstant.chars);
  EXPECT_EQ(std::string(kConstant.chars), "constant");
  EXPECT_GE(block_size, LengthOf(v) + 9);

  HeldText host;
  Assign(host.var(), v);
  const HostString shared = v;
  AppendPartsGrowing(&v, block_size, {View(v)});
  EXPECT_EQ(Str(v), "constant!constant!");
  EXPECT_EQ(host.str(), "constant!") << "the other holder's text is untouched";
  EXPECT_NE(v, shared);
  EXPECT_EQ(RefCountOf(shared), 1);
  EXPECT_EQ(block_size, memory().BlockSize(v.chars - 8));
  Release(&v);
}

}  // namespace
}  // namespace jek
