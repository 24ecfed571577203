// SPDX-License-Identifier: MIT
// The wait of the Windows test programs for their threads to have started.
#include "tests/support/thread_starts.h"

#include <gtest/gtest.h>

#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::testing {
namespace {

DWORD WINAPI ReturnAtOnce(LPVOID /*unused*/) { return 0; }

// Limits that only a broken wait reaches; the thread itself needs far less.
constexpr uint32_t kLongEnough = 60000;

TEST(ThreadStartsTest, WaitsUntilAThreadHasStartedAndCountsNoEndedThread) {
  ASSERT_TRUE(WaitForThreadStarts(kLongEnough)) << "only this thread to begin with";
  const host::UniqueKernelHandle thread{
      CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, nullptr)};
  ASSERT_TRUE(thread.valid());
  EXPECT_FALSE(WaitForThreadStarts(50)) << "a thread that is held suspended never starts";
  ASSERT_NE(ResumeThread(thread.get()), static_cast<DWORD>(-1));
  EXPECT_TRUE(WaitForThreadStarts(kLongEnough)) << "the resumed thread starts";
  ASSERT_EQ(WaitForSingleObject(thread.get(), kLongEnough), WAIT_OBJECT_0);
  EXPECT_TRUE(WaitForThreadStarts(kLongEnough)) << "a thread that has ended is not waited for";
}

}  // namespace
}  // namespace jek::testing
