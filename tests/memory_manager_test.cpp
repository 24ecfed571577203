// SPDX-License-Identifier: MIT
// The block operations at the edges of their contract (sizes of 0 and below,
// sizes beyond the 32-bit range, a null block, a manager that fails) and the
// C heap manager that serves the plug-in before it joins the host's.
#include "core/memory_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/host_string.h"
#include "tests/support/memory_test.h"

namespace jek {
namespace {

constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();

// Routes block operations to `manager` for a scope, then back.
class RoutedTo {
 public:
  explicit RoutedTo(const MemoryManager& manager) : previous_(&RoutedMemory()) {
    RouteMemory(manager);
  }
  ~RoutedTo() { RouteMemory(*previous_); }
  RoutedTo(const RoutedTo&) = delete;
  RoutedTo& operator=(const RoutedTo&) = delete;

 private:
  const MemoryManager* previous_;
};

class MemoryManagerTest : public testing::MemoryTest {
 protected:
  // Every call that reached the tracking manager so far.
  int64_t AllCalls() {
    const testing::BlockCounts calls = memory().Calls();
    return calls.obtains + calls.resizes + calls.frees;
  }
  // Runs `op`, which must raise OutOfMemory.
  static void ExpectOutOfMemory(const std::string& label, const std::function<void()>& op) {
    try {
      op();
      ADD_FAILURE() << label << ": no error";
    } catch (const PluginError& e) {
      EXPECT_EQ(e.Kind(), ErrorKind::OutOfMemory) << label;
    }
  }
};

TEST_F(MemoryManagerTest, SizesOfZeroAndBelowAskTheManagerNothing) {
  void* block = ObtainBlock(16);
  std::memset(block, 'k', 16);
  const struct {
    const char* label;
    int64_t size;
  } cases[] = {{"zero", 0}, {"minus one", -1}, {"most negative", INT64_MIN}};
  for (const auto& c : cases) {
    const testing::BlockCounts before = memory().Calls();
    EXPECT_EQ(ObtainBlock(c.size), nullptr) << c.label;
    const testing::BlockCounts asked = memory().Calls() - before;
    EXPECT_EQ(asked.obtains + asked.resizes, 0) << c.label;
  }
  // Resizing to nothing frees the block instead.
  const int64_t frees = memory().Frees();
  EXPECT_EQ(ResizeBlock(block, 0), nullptr);
  EXPECT_EQ(memory().Frees(), frees + 1);
  EXPECT_FALSE(memory().Owns(block));
  EXPECT_EQ(memory().Calls().resizes, 0);

  block = ObtainBlock(4);
  EXPECT_EQ(ResizeBlock(block, -7), nullptr);
  EXPECT_FALSE(memory().Owns(block));

  const int64_t free_calls = memory().Calls().frees;
  FreeBlock(nullptr);
  EXPECT_EQ(memory().Calls().frees, free_calls) << "a null block goes nowhere";
}

TEST_F(MemoryManagerTest, TheEmptyTextTakesAndGivesUpNoBlock) {
  HostString empty{};
  Retain(empty);
  Release(&empty);
  HostString v{};
  Assign(&v, empty);
  EXPECT_FALSE(v);
  EXPECT_EQ(AllCalls(), 0);
}

TEST_F(MemoryManagerTest, ANullBlockIsObtainedAnew) {
  void* block = ResizeBlock(nullptr, 24);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(memory().Owns(block));
  EXPECT_EQ(memory().BlockSize(block), 24);
  EXPECT_EQ(memory().Calls().resizes, 0);
  FreeBlock(block);
}

TEST_F(MemoryManagerTest, SizesBeyondTheSignedRangeRaiseWithoutAsking) {
  void* block = ObtainBlock(8);
  std::memcpy(block, "abcdefgh", 8);
  memory().GuardSizes(1024);
  ExpectOutOfMemory("obtain, one past", [] { (void)ObtainBlock(kLargest + 1); });
  ExpectOutOfMemory("obtain, far past", [] { (void)ObtainBlock(INT64_MAX); });
  ExpectOutOfMemory("resize, one past", [&] { (void)ResizeBlock(block, kLargest + 1); });
  EXPECT_TRUE(memory().Asked().empty()) << "the manager was asked for a size it cannot take";
  // The largest size is the manager's to refuse, not ours.
  ExpectOutOfMemory("obtain, the largest", [] { (void)ObtainBlock(kLargest); });
  ExpectOutOfMemory("resize, the largest", [&] { (void)ResizeBlock(block, kLargest); });
  EXPECT_EQ(memory().Asked(), (std::vector<int32_t>{INT32_MAX, INT32_MAX}));
  // A refused resize leaves the block where and as it was.
  EXPECT_TRUE(memory().Owns(block));
  EXPECT_EQ(std::memcmp(block, "abcdefgh", 8), 0);
  FreeBlock(block);
}

TEST_F(MemoryManagerTest, AFailedResizeKeepsTheOldBlock) {
  void* block = ObtainBlock(8);
  std::memcpy(block, "abcdefgh", 8);
  memory().FailRequest(1);
  ExpectOutOfMemory("resize", [&] { (void)ResizeBlock(block, 64); });
  EXPECT_TRUE(memory().Owns(block));
  EXPECT_EQ(memory().BlockSize(block), 8);
  EXPECT_EQ(std::memcmp(block, "abcdefgh", 8), 0);
  FreeBlock(block);
}

TEST_F(MemoryManagerTest, ThePrivateHeapKeepsBytesAndTakesItsBlocksBack) {
  const int64_t tracked_calls = AllCalls();
  {
    const RoutedTo heap(PrivateHeapManager());
    EXPECT_EQ(&RoutedMemory(), &PrivateHeapManager());

    char* block = static_cast<char*>(ObtainBlock(5));
    ASSERT_NE(block, nullptr);
    std::ranges::copy(std::string_view("bytes"), block);
    // Grown far enough that the C heap has to move it.
    block = static_cast<char*>(ResizeBlock(block, 1 << 20));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, 5), "bytes");
    block[(1 << 20) - 1] = 'z';
    block = static_cast<char*>(ResizeBlock(block, 3));
    EXPECT_EQ(std::string(block, 3), "byt");
    EXPECT_NO_THROW(FreeBlock(block)) << "the C heap refused its own block";

    // A host string made and dropped on the private heap.
    HostString s = Allocate(6);
    std::ranges::copy(std::string_view("kettle"), s.chars);
    EXPECT_EQ(View(s), "kettle");
    EXPECT_NO_THROW(Release(&s));
  }
  EXPECT_EQ(&RoutedMemory(), &memory().Manager());
  EXPECT_EQ(AllCalls(), tracked_calls)
      << "a block operation went to the tracking manager while the private heap was routed";
}

}  // namespace
}  // namespace jek
