// SPDX-License-Identifier: MIT
// The tracking manager itself: every test's leak and failure checks rest on it.
#include "tests/support/tracking_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace jek::testing {
namespace {

// Drives the manager's obtain, resize and free and compares what they return with the ownership,
// sizes and counters that TrackingMemory keeps. The tests share the one instance, so settings and
// counts could carry over from one to the next. SetUp therefore notes the number of live blocks,
// and TearDown compares against it before clearing the counters. Each test also resets the
// counters first, so that its exact totals start from zero.
class TrackingMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { live_at_start_ = memory().LiveBlocks(); }
  void TearDown() override {
    // A failed ASSERT leaves a test early, perhaps with recording still off, so it is turned on
    // again here.
    memory().RecordBlocks(true);
    EXPECT_EQ(memory().LiveBlocks(), live_at_start_);
    memory().ResetCounters();
  }
  static TrackingMemory& memory() { return TrackingMemory::Instance(); }
  static const MemoryManager& m() { return TrackingMemory::Instance().Manager(); }

 private:
  int64_t live_at_start_ = 0;
};

TEST_F(TrackingMemoryTest, FillsFailsOnPlanAndRefusesForeignBlocks) {
  memory().ResetCounters();
  // Obtains and resizes share one numbering: the obtain of 16 is request 1, the resize to 32 is
  // request 2 and fails.
  memory().FailRequest(2);
  void* a = m().obtain(16);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(m().resize(a, 32), nullptr) << "the second request fails";
  EXPECT_TRUE(memory().Owns(a)) << "a failed resize keeps the block";
  void* b = m().obtain(8);
  ASSERT_NE(b, nullptr) << "one failure is planned at a time";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<unsigned char*>(a)[i], 0xA5) << i;

  int local = 0;
  EXPECT_NE(m().free(&local), 0);
  EXPECT_EQ(m().resize(&local, 4), nullptr);
  EXPECT_EQ(m().free(b), 0);
  EXPECT_NE(m().free(b), 0) << "freed twice";
  EXPECT_EQ(m().obtain(0), nullptr);

  // A refused free leaves the block owned, so it must be freed again after the switch is cleared,
  // or TearDown would find it live.
  memory().RefuseFrees(true);
  EXPECT_NE(m().free(a), 0);
  EXPECT_TRUE(memory().Owns(a));
  memory().RefuseFrees(false);
  EXPECT_EQ(m().free(a), 0);

  EXPECT_EQ(memory().RogueFrees(), 3);
  EXPECT_EQ(memory().FailedRequests(), 1);
  EXPECT_EQ(memory().BadSizes(), 1);
  EXPECT_EQ(memory().Obtained(), 2);
  EXPECT_EQ(memory().Frees(), 2);
  // Calls counts attempts, refused ones included: obtains of 16, 8 and 0 bytes make 3, while
  // Obtained is 2. Likewise 5 frees were tried and 2 succeeded.
  const BlockCounts calls = memory().Calls();
  EXPECT_EQ(calls.obtains, 3);
  EXPECT_EQ(calls.resizes, 2);
  EXPECT_EQ(calls.frees, 5);
}

TEST_F(TrackingMemoryTest, ResizeMovesByDefaultOrGrowsInPlaceAndFills) {
  for (const bool move : {true, false}) {
    memory().ResetCounters();
    memory().MoveOnResize(move);
    void* a = m().obtain(4);
    ASSERT_NE(a, nullptr);
    std::memcpy(a, "abcd", 4);
    void* b = m().resize(a, 64);
    ASSERT_NE(b, nullptr);
    if (move) {
      EXPECT_NE(b, a) << "a stale pointer must not stay usable";
    }
    EXPECT_EQ(std::memcmp(b, "abcd", 4), 0) << move;
    // Byte 63 lies beyond the 4 bytes carried over, so it must hold the fill value.
    EXPECT_EQ(static_cast<unsigned char*>(b)[63], 0xA5) << move;
    EXPECT_EQ(memory().BlockSize(b), 64);
    // True in both rounds: the old address is still owned exactly when the block stayed where it
    // was.
    EXPECT_EQ(memory().Owns(a), a == b);
    EXPECT_EQ(m().free(b), 0);
  }
}

TEST_F(TrackingMemoryTest, GuardsSizesAndAdoptsForeignBlocks) {
  memory().ResetCounters();
  memory().GuardSizes(100);
  EXPECT_EQ(m().obtain(101), nullptr) << "above the ceiling";
  void* a = m().obtain(100);
  ASSERT_NE(a, nullptr);
  // The list holds the sizes in call order, with the refused 101 among them; 100 itself is within
  // the ceiling.
  EXPECT_EQ(memory().Asked(), (std::vector<int32_t>{101, 100}));

  alignas(8) static char record[16];
  memory().Adopt(record);
  EXPECT_EQ(m().resize(record, 32), nullptr) << "an adopted block is never resized";
  EXPECT_EQ(m().free(record), 0);
  EXPECT_EQ(m().free(record), 1) << "freeing forgets it";
  EXPECT_EQ(m().free(a), 0);
}

TEST_F(TrackingMemoryTest, WithoutRecordingOnlyCountsAndKeepsTheBytes) {
  memory().ResetCounters();
  memory().RecordBlocks(false);
  for (const bool move : {true, false}) {
    memory().MoveOnResize(move);
    void* a = m().obtain(5);
    ASSERT_NE(a, nullptr);
    std::memcpy(a, "hello", 5);
    void* b = m().resize(a, 4096);
    ASSERT_NE(b, nullptr);
    if (move) {
      EXPECT_NE(b, a);
    }
    EXPECT_EQ(std::memcmp(b, "hello", 5), 0) << move;
    EXPECT_EQ(m().free(b), 0);
  }
  memory().RecordBlocks(true);
  // Calls are counted even with recording off: two rounds of one obtain, one resize and one free
  // each.
  const BlockCounts calls = memory().Calls();
  EXPECT_EQ(calls.obtains, 2);
  EXPECT_EQ(calls.resizes, 2);
  EXPECT_EQ(calls.frees, 2);
  EXPECT_EQ(memory().Obtained(), 0) << "no block was recorded";
}

TEST_F(TrackingMemoryTest, RecordsBlocksFromManyThreadsAtOnce) {
  memory().ResetCounters();
  constexpr int kThreads = 8, kRounds = 2000;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kRounds; ++i) {
        // Sizes run from 1 to 64, so the resize to 65 always grows the block.
        void* block = m().obtain(1 + i % 64);
        block = m().resize(block, 65);
        m().free(block);
      }
    });
  }
  // The totals are exact only once every thread has finished.
  for (std::thread& thread : threads) thread.join();
  // A moving resize counts as one block obtained and one freed, so each round adds 2 to both: 2 *
  // 8 * 2000 = 32000.
  EXPECT_EQ(memory().Obtained(), 2 * kThreads * kRounds) << "every resize moved";
  EXPECT_EQ(memory().Frees(), 2 * kThreads * kRounds);
  EXPECT_EQ(memory().RogueFrees(), 0);
}

}  // namespace
}  // namespace jek::testing
