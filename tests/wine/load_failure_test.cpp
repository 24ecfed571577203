// SPDX-License-Identifier: MIT
// The plug-in refuses to load when it cannot join a published manager, and
// says why in a message box. The box is observed by redirecting
// user32!MessageBoxA in this process before the plug-in loads.
#include <cstring>
#include <string>
#include <vector>

#include "abi/shared_abi.h"
#include "host/unique_resource.h"
#include "host/windows_api.h"
#include "tests/wine/code_patch.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

// One message box as the plug-in asked for it. RecordMessageBox appends one per call to g_boxes,
// and ExpectRefusedWith reads them back after the load attempt.
struct Box {
  std::string caption;
  std::string text;
};
std::vector<Box> g_boxes;

// Takes the place of MessageBoxA, so its signature and calling convention must match that
// function's. It returns at once, so no test waits for a click, and a null text or caption is kept
// as an empty string.
int WINAPI RecordMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  g_boxes.push_back({caption != nullptr ? caption : "", text != nullptr ? text : ""});
  return IDOK;
}

void* const kPlace = reinterpret_cast<void*>(uintptr_t{abi::kSharedManagerPlace});

// Hands out a block elsewhere whenever the place itself is asked for.
LPVOID WINAPI RelocatingVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
  if (address == kPlace) address = nullptr;
  // VirtualAlloc itself is redirected here while the patch is in place, so calling it would come
  // straight back to this function.
  return VirtualAllocEx(GetCurrentProcess(), address, size, type, protect);
}

// Owns what a test put at the place.
class PlaceHolder {
 public:
  PlaceHolder(DWORD type, DWORD protect) : block_(VirtualAlloc(kPlace, 4096, type, protect)) {}
  void* get() const { return block_.get(); }

 private:
  host::UniquePages block_;
};

class LoadFailureTest : public ::testing::Test {
 protected:
  // The list is global and would otherwise carry boxes over from an earlier test.
  void SetUp() override { g_boxes.clear(); }
  // Loads the plug-in with MessageBoxA redirected; true when it loaded.
  bool TryLoad() {
    CodePatch box(SystemFunction("user32.dll", "MessageBoxA"),
                  reinterpret_cast<const void*>(&RecordMessageBox));
    HMODULE module = LoadLibraryA(PluginPath().c_str());
    // A module left loaded would make a later LoadLibraryA only raise its reference count, without
    // running the plug-in's start-up again.
    if (module != nullptr) FreeLibrary(module);
    return module != nullptr;
  }
  void ExpectRefusedWith(const char* text) {
    EXPECT_FALSE(TryLoad()) << "the plug-in loaded without a shared manager";
    // Stops before g_boxes[0] is read when no box was shown; a second box fails too.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "FastShareMem");
    EXPECT_EQ(g_boxes[0].text, text);
    EXPECT_EQ(GetModuleHandleA("JEK_PL_M3U.dll"), nullptr);
  }
};

TEST_F(LoadFailureTest, NothingPublishedAtAFreePlace) {
  ExpectRefusedWith("Shared Memory Allocator setup failed: no shared memory manager is published.");
}

struct TakenCase {
  const char* label;
  DWORD type;
  DWORD protect;
  abi::SharedManagerRecord record;  // written when the page is committed and writable
};

TEST_F(LoadFailureTest, ThePlaceTakenBySomethingThatIsNotAPublishedManager) {
  const abi::SharedManagerRecord good{
      abi::kSharedManagerSignature, abi::kSharedManagerVersion, abi::kSharedManagerPlace, 0, 0, 0};
  // Each copy differs from the good record in one field, so a refusal shows that this field alone
  // is enough to cause it.
  abi::SharedManagerRecord wrong_signature = good, wrong_version = good, wrong_self = good;
  wrong_signature.Signature = 0x4D4D5347;
  wrong_version.Version = 2;
  wrong_self.Self = 0x1FFE0000;
  const TakenCase cases[] = {
      {"reserved only", MEM_RESERVE, PAGE_NOACCESS, {}},
      {"committed, no access", MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS, {}},
      {"committed, zeros", MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, {}},
      {"wrong signature", MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, wrong_signature},
      {"wrong version", MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, wrong_version},
      {"wrong own address", MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, wrong_self},
  };
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.label);
    // SetUp runs once for the whole test, not per case: without this the second case would count
    // two boxes where exactly one is expected.
    g_boxes.clear();
    // Lives for one pass of the loop, since the next case needs the same address free again.
    PlaceHolder holder(c.type, c.protect);
    ASSERT_EQ(holder.get(), kPlace);
    // Writing to a page that is only reserved or has no access would fault. The zeros case copies
    // its value-initialized record.
    if (c.protect == PAGE_READWRITE) std::memcpy(holder.get(), &c.record, sizeof c.record);
    ExpectRefusedWith("Shared Memory Allocator setup failed: Address already reserved.");
  }
}

TEST_F(LoadFailureTest, ThePlaceGrantedOnlyElsewhere) {
  // Nothing occupies the place here, as in the free-place test; only the redirected allocation
  // makes the message differ.
  CodePatch relocate(SystemFunction("kernel32.dll", "VirtualAlloc"),
                     reinterpret_cast<const void*>(&RelocatingVirtualAlloc));
  ExpectRefusedWith("Shared Memory Allocator setup failed: Address was relocated.");
}

TEST_F(LoadFailureTest, APublishedManagerLoadsWithoutAnyBox) {
  // Held in a local so that the manager stays published throughout TryLoad.
  auto manager = host::PublishedManager::Publish(testing::TrackingFunctions());
  EXPECT_TRUE(TryLoad());
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(LoadFailureTest, TheHostLibraryReportsTheRefusedLoad) {
  // This test loads through host::Plugin instead of TryLoad, so it needs its own redirection to
  // keep a real box from blocking the run.
  CodePatch box(SystemFunction("user32.dll", "MessageBoxA"),
                reinterpret_cast<const void*>(&RecordMessageBox));
  try {
    host::Plugin plugin(PluginPath(), nullptr);
    ADD_FAILURE() << "loaded";
  } catch (const host::LoadError& error) {
    // Windows reports this code when a DLL's entry point returns FALSE on process attach.
    EXPECT_EQ(error.code(), static_cast<uint32_t>(ERROR_DLL_INIT_FAILED));
  }
}

}  // namespace
}  // namespace jek::wine_test
