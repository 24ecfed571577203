// SPDX-License-Identifier: MIT
// The host library's own pieces, without a plug-in: the guard, the stdcall
// check, publishing, the tracking manager and host records.
#include <cstring>
#include <thread>

#include "abi/shared_abi.h"
#include "host/exception_list.h"
#include "host/seh_guard.h"
#include "host/stdcall_call.h"
#include "host/windows_api.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

constexpr uint32_t kCode = 0x0EEDFADE;

// The context is used as a plain number and never dereferenced. It seeds seven consecutive
// arguments, so 16 gives 16 to 22 and a receiver can check both ends of the list. A null context
// selects 0xE0000001 in place of kCode.
void RaiseSeven(void* context) {
  const auto base = static_cast<ULONG_PTR>(reinterpret_cast<uintptr_t>(context));
  const ULONG_PTR args[7] = {base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6};
  RaiseException(static_cast<DWORD>(reinterpret_cast<uintptr_t>(context) == 0 ? 0xE0000001 : kCode),
                 EXCEPTION_NONCONTINUABLE, 7, args);
}

TEST(SehGuardTest, CatchesItsCodeRepeatedlyOnEveryThreadAndRestoresTheList) {
  auto run = [] {
    // Each thread has its own handler list, so the head is read inside the lambda, on the thread
    // that then runs the guards.
    void* head = host::ExceptionListHead<void>();
    // Counting starts at 1 because a null context would raise the code this guard does not take.
    // The step of 16 keeps the rounds apart (16 to 22, then 32 to 38), so values left from an
    // earlier round would be noticed.
    for (uintptr_t i = 1; i <= 300; ++i) {
      host::CaughtException caught;
      if (!host::RunGuarded(&RaiseSeven, reinterpret_cast<void*>(i * 16), kCode, &caught))
        return false;
      // Flags of 1 is EXCEPTION_NONCONTINUABLE, as RaiseSeven passes it.
      if (caught.code != kCode || caught.flags != 1 || caught.parameter_count != 7) return false;
      if (caught.parameters[0] != i * 16 || caught.parameters[6] != i * 16 + 6) return false;
      if (host::ExceptionListHead<void>() != head) return false;
    }
    return true;
  };
  EXPECT_TRUE(run());
  bool results[4] = {};
  std::thread threads[4];
  // The index is captured by value because the loop goes on changing it. Each thread writes only
  // its own element, and the results are read after the joins.
  for (int t = 0; t < 4; ++t) threads[t] = std::thread([&, t] { results[t] = run(); });
  for (auto& thread : threads) thread.join();
  for (bool ok : results) EXPECT_TRUE(ok);
}

struct Nested {
  bool inner_caught = false;
};

// The exception unwinds through this function to the outer guard, so the assignment is not reached
// and inner_caught keeps its initial false.
void InnerGuardThenRaiseOther(void* context) {
  auto* nested = static_cast<Nested*>(context);
  host::CaughtException caught;
  // The inner guard waits for kCode; 0xE0000001 must pass it by.
  nested->inner_caught = host::RunGuarded(&RaiseSeven, nullptr, kCode, &caught);
}

TEST(SehGuardTest, LetsOtherCodesPassToAnOuterHandler) {
  Nested nested;
  host::CaughtException caught;
  EXPECT_TRUE(host::RunGuarded(&InnerGuardThenRaiseOther, &nested, 0xE0000001, &caught));
  EXPECT_FALSE(nested.inner_caught);
  EXPECT_EQ(caught.code, 0xE0000001u);
}

// One adds and the other multiplies, so eax also shows which function ran: 6 and 7 give 13 or 42.
int32_t __cdecl CdeclTwo(int32_t a, int32_t b) { return a + b; }
int32_t __stdcall StdcallTwo(int32_t a, int32_t b) { return a * b; }

TEST(StdcallCallTest, SeesAFunctionThatRemovesTooFewBytes) {
  const uint32_t args[2] = {6, 7};
  const host::StdcallOutcome good =
      host::CallStdcall(reinterpret_cast<const void*>(&StdcallTwo), args, 2);
  EXPECT_EQ(good.eax, 42u);
  EXPECT_EQ(good.stack_left, 0);
  const host::StdcallOutcome bad =
      host::CallStdcall(reinterpret_cast<const void*>(&CdeclTwo), args, 2);
  EXPECT_EQ(bad.eax, 13u);
  // A cdecl function leaves its arguments to the caller: two slots of 4 bytes remain.
  EXPECT_EQ(bad.stack_left, 8);
}

TEST(PublishedManagerTest, WritesTheRecordReadOnlyAndWithdrawsIt) {
  void* const place = reinterpret_cast<void*>(uintptr_t{abi::kSharedManagerPlace});
  {
    // The manager lives until the end of this block; its destruction is what withdraws the record.
    auto manager = host::PublishedManager::Publish(host::ProcessHeapMemory());
    abi::SharedManagerRecord record;
    std::memcpy(&record, place, sizeof record);
    EXPECT_EQ(record.Signature, 0x4D4D5346u);
    EXPECT_EQ(record.Version, 1u);
    EXPECT_EQ(record.Self, abi::kSharedManagerPlace);
    EXPECT_EQ(record.Obtain, reinterpret_cast<uintptr_t>(host::ProcessHeapMemory().obtain));
    EXPECT_EQ(record.Free, reinterpret_cast<uintptr_t>(host::ProcessHeapMemory().free));
    EXPECT_EQ(record.Resize, reinterpret_cast<uintptr_t>(host::ProcessHeapMemory().resize));
    MEMORY_BASIC_INFORMATION info;
    ASSERT_NE(VirtualQuery(place, &info, sizeof info), 0u);
    EXPECT_EQ(info.AllocationBase, place);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READONLY));
    // The first manager still holds the place here, so a second one must be refused.
    EXPECT_THROW(host::PublishedManager::Publish(host::ProcessHeapMemory()), host::PublishError);
  }
  // Withdrawn: the place can be had again.
  EXPECT_NO_THROW(host::PublishedManager::Publish(host::ProcessHeapMemory()));
}

TEST(PublishedManagerTest, RefusesAPlaceThatIsTaken) {
  void* const place = reinterpret_cast<void*>(uintptr_t{abi::kSharedManagerPlace});
  // Reserving the address range is enough to occupy the place; no memory is committed.
  void* taken = VirtualAlloc(place, 4096, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_EQ(taken, place);
  EXPECT_THROW(host::PublishedManager::Publish(host::ProcessHeapMemory()), host::PublishError);
  // MEM_RELEASE requires a size of 0. Without the release, later tests in this process could not
  // publish.
  VirtualFree(taken, 0, MEM_RELEASE);
}

// The published protocol's resize of a null block and to size 0, which the
// tracking manager's own resize refuses, and the tracking passed through.
TEST(TrackingFunctionsTest, KeepThePublishedProtocolAndTrackEveryBlock) {
  auto& memory = testing::TrackingMemory::Instance();
  const host::MemoryFunctions& f = testing::TrackingFunctions();
  memory.ResetCounters();
  const int64_t live = memory.LiveBlocks();
  // The resize of null below counts as the first request and the obtain as the second, so only the
  // obtain fails.
  memory.FailRequest(2);
  void* a = f.resize(nullptr, 10);
  EXPECT_EQ(f.obtain(10), nullptr) << "the planned failure";
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(memory.BlockSize(a), 10) << "a resize of null obtains";
  EXPECT_EQ(static_cast<unsigned char*>(a)[9], 0xA5) << "new bytes are filled";
  std::memcpy(a, "abcdefghij", 10);
  void* b = f.resize(a, 20);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a) << "a resize moves";
  EXPECT_EQ(std::memcmp(b, "abcdefghij", 10), 0);
  // The move already freed the old block, so this is its second free and must report failure.
  EXPECT_NE(f.free(a), 0) << "freed twice";
  int local = 0;
  EXPECT_NE(f.free(&local), 0) << "never handed out";
  EXPECT_EQ(f.resize(b, 0), nullptr);
  EXPECT_FALSE(memory.Owns(b)) << "a resize to 0 frees";
  // The second free of a and the free of a local variable.
  EXPECT_EQ(memory.RogueFrees(), 2);
  EXPECT_EQ(memory.FailedRequests(), 1);
  EXPECT_EQ(memory.BadSizes(), 0) << "no size below 1 reached the manager";
  EXPECT_EQ(memory.LiveBlocks(), live);
  // The counters belong to a shared instance, so the failures provoked here are cleared for
  // whoever reads them next.
  memory.ResetCounters();
}

TEST(HostTextTest, RecordsAndConstantsHaveTheSharedLayout) {
  const auto& f = testing::TrackingFunctions();
  // The explicit length keeps the zero byte inside the text; without it the string would end after
  // the first letter.
  host::HostText text(f, std::string("a\0b", 3));
  const char* value = text.Get();
  int32_t header[2];
  // The two fields before the text are the reference count and the length.
  std::memcpy(header, value - 8, sizeof header);
  EXPECT_EQ(header[0], 1);
  EXPECT_EQ(header[1], 3);
  EXPECT_EQ(value[3], '\0');
  // 8 bytes of header, 3 of text and 1 for the terminator.
  EXPECT_EQ(testing::TrackingMemory::Instance().BlockSize(value - 8), 12);
  host::HostText shared = text.Share();
  EXPECT_EQ(text.RefCount(), 2);
  shared.Reset();
  EXPECT_EQ(text.RefCount(), 1);
  // Empty text is represented by a null pointer.
  EXPECT_EQ(host::HostText(f, "").Get(), nullptr);

  const host::HostConstant constant("xyz");
  // The constant's page is read-only, so code that adjusted its count would fault; -1 tells it
  // apart from a counted record.
  EXPECT_EQ(host::RefCountOf(constant.Get()), -1);
  EXPECT_EQ(constant.View(), "xyz");
  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(constant.Get(), &info, sizeof info), 0u);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READONLY));
}

}  // namespace
}  // namespace jek::wine_test
