// SPDX-License-Identifier: MIT
// The block ledger under the interface check's manager and the tests' one:
// the bytes it fills and keeps, the guard behind each block and the overruns
// it counts, the planned failure, the refusal of blocks not live in it, and
// a placement that fails or keeps the address.
#include "checker/ledger/block_ledger.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace jek::check {
namespace {

constexpr std::size_t kGuard = 16;

// A placement that finds no memory.
void* NoRoom(void* /*block*/, std::size_t /*kept*/, std::size_t /*bytes*/) noexcept {
  return nullptr;
}

// A placement that keeps the block where it lies (the block is large enough).
void* Stay(void* block, std::size_t /*kept*/, std::size_t /*bytes*/) noexcept { return block; }

TEST(BlockLedgerTest, FillsNewBytesAndKeepsOldOnesAcrossAMovingResize) {
  BlockLedger ledger(kGuard);
  EXPECT_EQ(ledger.NewBlock(0), nullptr);
  EXPECT_EQ(ledger.NewBlock(-1), nullptr);
  void* a = ledger.NewBlock(4);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<unsigned char*>(a)[i], 0xA5) << i;
  std::memcpy(a, "abcd", 4);
  void* b = ledger.Resize(a, 64);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a) << "a resize moves by default";
  EXPECT_FALSE(ledger.Owns(a));
  EXPECT_EQ(ledger.BlockSize(b), 64);
  EXPECT_EQ(std::memcmp(b, "abcd", 4), 0);
  for (int i = 4; i < 64; ++i) EXPECT_EQ(static_cast<unsigned char*>(b)[i], 0xA5) << i;
  void* c = ledger.Resize(b, 2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::memcmp(c, "ab", 2), 0);
  EXPECT_TRUE(ledger.Free(c));

  const LedgerCounts counts = ledger.Counts();
  EXPECT_EQ(counts.made, 3);
  EXPECT_EQ(counts.freed, 3);
  EXPECT_EQ(counts.overruns, 0);
  EXPECT_EQ(counts.refused, 0);
  EXPECT_EQ(counts.requests, 0) << "only RequestFails counts requests";
  EXPECT_EQ(ledger.LiveBlocks(), 0);
}

TEST(BlockLedgerTest, CountsAWrittenGuardWhenTheBlockIsFreedOrResized) {
  BlockLedger ledger(kGuard);
  auto* a = static_cast<unsigned char*>(ledger.NewBlock(8));
  auto* b = static_cast<unsigned char*>(ledger.NewBlock(8));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a[8] = 0;               // the first byte past the block
  b[8 + kGuard - 1] = 0;  // the last byte of the guard
  EXPECT_EQ(ledger.Counts().overruns, 0) << "counted when the block goes";
  EXPECT_TRUE(ledger.Free(a));
  EXPECT_EQ(ledger.Counts().overruns, 1);
  void* moved = ledger.Resize(b, 16);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(ledger.Counts().overruns, 2);
  EXPECT_TRUE(ledger.Free(moved));
  EXPECT_EQ(ledger.Counts().overruns, 2) << "the moved block has a fresh guard";
}

TEST(BlockLedgerTest, FailsThePlannedRequestOnce) {
  BlockLedger ledger(0);
  ledger.FailRequest(2);
  EXPECT_FALSE(ledger.RequestFails());
  EXPECT_TRUE(ledger.RequestFails());
  EXPECT_FALSE(ledger.RequestFails()) << "one failure is planned at a time";
  ledger.FailRequest(1);
  ledger.FailRequest(0);
  EXPECT_FALSE(ledger.RequestFails()) << "0 cancels";
  const LedgerCounts counts = ledger.Counts();
  EXPECT_EQ(counts.requests, 4);
  EXPECT_EQ(counts.failed, 1);
}

TEST(BlockLedgerTest, RefusesAndCountsBlocksThatAreNotLive) {
  BlockLedger ledger(kGuard);
  int local = 0;
  EXPECT_FALSE(ledger.Accepts(&local));
  EXPECT_FALSE(ledger.Free(&local));
  EXPECT_EQ(ledger.Resize(&local, 8), nullptr);
  EXPECT_FALSE(ledger.Free(nullptr));
  void* a = ledger.NewBlock(8);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(ledger.Accepts(a));
  EXPECT_EQ(ledger.Resize(a, 0), nullptr) << "a size below 1";
  EXPECT_TRUE(ledger.Owns(a)) << "is refused and keeps the block";
  EXPECT_TRUE(ledger.Free(a));
  EXPECT_FALSE(ledger.Free(a)) << "freed twice";
  EXPECT_EQ(ledger.Counts().refused, 5);
}

TEST(BlockLedgerTest, KeepsTheBlockWhenThePlacementFailsAndItsAddressWhenItStays) {
  BlockLedger ledger(kGuard);
  void* a = ledger.NewBlock(32);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ledger.Resize(a, 64, &NoRoom), nullptr);
  EXPECT_EQ(ledger.BlockSize(a), 32) << "the block is kept as it was";
  EXPECT_EQ(ledger.Resize(a, 8, &Stay), a);
  EXPECT_EQ(ledger.BlockSize(a), 8);
  static_cast<unsigned char*>(a)[8] = 0;  // the guard now lies behind the 8 bytes
  const LedgerCounts before = ledger.Counts();
  EXPECT_TRUE(ledger.Free(a));
  const LedgerCounts freed = ledger.Counts() - before;
  EXPECT_EQ(freed.overruns, 1);
  EXPECT_EQ(freed.freed, 1);
  EXPECT_EQ(before.made, 1) << "a block that stays is not made again";
  EXPECT_EQ(before.freed, 0);
}

}  // namespace
}  // namespace jek::check
