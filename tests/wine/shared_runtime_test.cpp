// SPDX-License-Identifier: MIT
// The plug-in, jek_host_c.dll and the validator in a process that has GCC's
// shared runtime DLL (libgcc_s_dw2-1.dll, copied beside this program) loaded
// before or after them, as a host built on that runtime has: each carries
// its own runtime inside, and its errors must still arrive as documented
// and its calls work.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "abi/shared_abi.h"
#include "checker/run_checks.h"
#include "host/c_api/jek_host.h"
#include "host/memory_functions.h"
#include "host/windows_api.h"
#include "tests/wine/wine_test_support.h"
#include "util/module_file.h"

namespace jek::wine_test {
namespace {

using host::HostText;
using host::PluginExports;
using host::RaisedError;

constexpr wchar_t kSharedRuntime[] = L"libgcc_s_dw2-1.dll";

// A file in this program's folder.
std::filesystem::path Beside(const wchar_t* name) {
  return std::filesystem::path(util::ModuleFileName(nullptr)).parent_path() / name;
}

bool SharedRuntimeInProcess() { return GetModuleHandleW(kSharedRuntime) != nullptr; }

// The shared runtime DLL loaded while this lives.
class SharedRuntime {
 public:
  SharedRuntime() : module_(LoadLibraryW(Beside(kSharedRuntime).c_str())) {}
  ~SharedRuntime() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  SharedRuntime(const SharedRuntime&) = delete;
  SharedRuntime& operator=(const SharedRuntime&) = delete;
  bool Loaded() const { return module_ != nullptr; }

 private:
  HMODULE module_;
};

// --- The interface checks with the shared runtime loaded first --------------

// Every error kind with its error object, each failed memory request, the
// golden reading and writing, and load/unload cycles (whose leaks the check
// measures).
class ChecksAfterTheSharedRuntime : public ::testing::TestWithParam<const char*> {};

TEST_P(ChecksAfterTheSharedRuntime, Pass) {
  const SharedRuntime runtime;
  ASSERT_TRUE(runtime.Loaded());
  EXPECT_EQ(check::RunCheck(GetParam(), Beside(L"JEK_PL_M3U.dll")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Plugin, ChecksAfterTheSharedRuntime,
                         ::testing::Values("raised-errors", "failed-requests", "golden-reading",
                                           "golden-writing", "load-cycles"),
                         [](const auto& param_info) {
                           std::string name = param_info.param;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// The shared runtime stays in the process once loaded (it keeps itself
// loaded), so the tests that load something before it need a process that has
// not loaded it yet: ctest runs each test in a process of its own.
constexpr char kFreshProcess[] =
    "the shared runtime is loaded already: run this test in a process of its own";

// Loads of the plug-in without the shared runtime in the process, then with
// it: each load decides afresh which unwinder must learn its frames, and each
// unload gives back what its load registered.
TEST(SharedRuntimeCycles, LoadsBeforeAndAfterTheRuntimeCame) {
  ASSERT_FALSE(SharedRuntimeInProcess()) << kFreshProcess;
  auto cycles = [](const char* label) {
    for (int cycle = 0; cycle < 3; ++cycle) {
      SCOPED_TRACE(label + std::to_string(cycle));
      EXPECT_EQ(check::RunCheck("raised-errors", Beside(L"JEK_PL_M3U.dll")),
                std::vector<std::string>{});
    }
  };
  cycles("without the runtime, cycle ");
  const SharedRuntime runtime;
  ASSERT_TRUE(runtime.Loaded());
  cycles("with the runtime, cycle ");
}

// --- The errors one by one, the runtime loaded before or after the plug-in ---

enum class Order { kRuntimeFirst, kPluginFirst };

class ErrorsBesideTheSharedRuntime : public CountingPluginTest,
                                     public ::testing::WithParamInterface<Order> {
 protected:
  void SetUp() override {
    if (GetParam() == Order::kRuntimeFirst) {
      runtime_.emplace();
    } else {
      ASSERT_FALSE(SharedRuntimeInProcess()) << kFreshProcess;
    }
    CountingPluginTest::SetUp();
    if (GetParam() == Order::kPluginFirst) runtime_.emplace();
    ASSERT_TRUE(runtime_->Loaded());
  }

 private:
  std::optional<SharedRuntime> runtime_;
};

TEST_P(ErrorsBesideTheSharedRuntime, EachErrorRaisesItsStructuredExceptionAndCallsGoOn) {
  // EConvertError.
  HostText bad = Text("#EXTINF:12a,Title");
  const RaisedError conversion = ErrorOf([&] { In(bad.Get()); });
  EXPECT_EQ(conversion.exception.code, abi::kErrorExceptionCode);
  EXPECT_EQ(conversion.exception.parameter_count, abi::kErrorExceptionParameters);
  EXPECT_EQ(conversion.ClassName(), "EConvertError");
  EXPECT_EQ(conversion.message, "'12a' is not a valid integer value");

  // EOutOfMemory: the first request of the call refused.
  HostText about = Text("old value");
  memory().FailRequest(1);
  const RaisedError out_of_memory =
      ErrorOf([&] { plugin().Call(&PluginExports::About, about.Var()); });
  EXPECT_EQ(out_of_memory.exception.code, abi::kErrorExceptionCode);
  EXPECT_EQ(out_of_memory.ClassName(), "EOutOfMemory");
  EXPECT_EQ(out_of_memory.message, "Out of memory");
  memory().ResetCounters();

  // EInvalidPointer: the variable holds a record in storage the manager never
  // handed out, whose free it refuses.
  HostText line = Text("C:\\a.mp3");
  In(line.Get());
  alignas(4) char foreign[16] = {1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0};
  char* variable = foreign + 8;
  const RaisedError refused = ErrorOf([&] { plugin().Call(&PluginExports::Out_1, &variable); });
  expected_refused_frees_ = 1;
  EXPECT_EQ(refused.exception.code, abi::kErrorExceptionCode);
  EXPECT_EQ(refused.ClassName(), "EInvalidPointer");
  EXPECT_EQ(refused.message, "Invalid pointer operation");

  // Reading and writing as ever.
  HostText info = Text("#EXTINF:215,Artist - Song");
  HostText path = Text("C:\\Music\\song.mp3");
  In(info.Get());
  In(path.Get());
  EXPECT_EQ(OutPath(), "C:\\Music\\song.mp3");
  EXPECT_EQ(OutTitle(), "Artist - Song ");
  EXPECT_EQ(Time(), 215);
  plugin().Call(&PluginExports::Clear, 0);
  plugin().Call(&PluginExports::PlayLitsInfo, 0, 215, 0, 0, nullptr);
  HostText title = Text("Artist - Song ");
  plugin().Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext_.Get());
  HostText text = Var();
  plugin().Call(&PluginExports::OutSave, text.Var());
  EXPECT_EQ(Str(text.View()), "#EXTM3U\r\n#EXTINF:215,Artist - Song \r\nC:\\Music\\song.mp3");
}

INSTANTIATE_TEST_SUITE_P(Plugin, ErrorsBesideTheSharedRuntime,
                         ::testing::Values(Order::kRuntimeFirst, Order::kPluginFirst),
                         [](const auto& param_info) {
                           return param_info.param == Order::kRuntimeFirst ? "RuntimeFirst"
                                                                           : "PluginFirst";
                         });

// --- The validator in front of the plug-in ------------------------------------

TEST(ValidatorAfterTheSharedRuntime, PassesTheErrorOnAndReads) {
  const SharedRuntime runtime;
  ASSERT_TRUE(runtime.Loaded());
  const host::Plugin plugin(Beside(L"JEK_PL_M3U_validator.dll").wstring(),
                            host::PublishedManager::Publish(host::ProcessHeapMemory()));
  const host::HostConstant ext(".m3u");
  const host::HostConstant bad("#EXTINF:x,y");
  const RaisedError error =
      ErrorOf([&] { plugin.Call(&PluginExports::In, 0, bad.Get(), ext.Get(), 1, 1); });
  EXPECT_EQ(error.ClassName(), "EConvertError");
  EXPECT_EQ(error.message, "'x' is not a valid integer value");
  const host::HostConstant line("C:\\a.mp3");
  plugin.Call(&PluginExports::In, 0, line.Get(), ext.Get(), 1, 1);
  HostText path(host::ProcessHeapMemory());
  plugin.Call(&PluginExports::Out_1, path.Var());
  EXPECT_EQ(Str(path.View()), "C:\\a.mp3");
}

// --- jek_host_c.dll, loaded after the shared runtime --------------------------

// The C interface's functions, from jek_host_c.dll loaded while this lives.
class HostDll {
 public:
  HostDll() : module_(LoadLibraryW(Beside(L"jek_host_c.dll").c_str())) {}
  ~HostDll() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HostDll(const HostDll&) = delete;
  HostDll& operator=(const HostDll&) = delete;
  bool Loaded() const { return module_ != nullptr; }
  template <class F>
  F* Function(F*, const char* name) const {
    return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

#define JEK_FUNCTION(dll, name) (dll).Function(&(name), #name)

TEST(HostDllAfterTheSharedRuntime, ReportsLoadAndPluginErrorsAsCodes) {
  const SharedRuntime runtime;
  ASSERT_TRUE(runtime.Loaded());
  const HostDll dll;
  ASSERT_TRUE(dll.Loaded());
  auto* load = JEK_FUNCTION(dll, jek_host_load);
  auto* unload = JEK_FUNCTION(dll, jek_host_unload);
  auto* make = JEK_FUNCTION(dll, jek_host_string);
  auto* release = JEK_FUNCTION(dll, jek_host_release);
  auto* in = JEK_FUNCTION(dll, jek_host_in);
  auto* fetch = JEK_FUNCTION(dll, jek_host_fetch);
  ASSERT_TRUE(load && unload && make && release && in && fetch);

  JekHostError error{};
  EXPECT_EQ(load(Beside(L"absent.dll").string().c_str(), &error), nullptr);
  EXPECT_EQ(error.kind, JEK_HOST_ERROR_LOAD_LIBRARY);
  EXPECT_EQ(error.windows_error, 126u);

  JekHostPlugin* plugin = load(Beside(L"JEK_PL_M3U.dll").string().c_str(), &error);
  ASSERT_NE(plugin, nullptr) << error.message;
  char* ext = make(".m3u", 4);
  char* bad = make("#EXTINF:x,y", 11);
  EXPECT_EQ(in(plugin, bad, ext, 1, 1, &error), JEK_HOST_PLUGIN_ERROR);
  EXPECT_EQ(error.kind, JEK_HOST_ERROR_RAISED);
  EXPECT_STREQ(error.class_name, "EConvertError");
  EXPECT_STREQ(error.message, "'x' is not a valid integer value");
  char* line = make("C:\\a.mp3", 8);
  EXPECT_EQ(in(plugin, line, ext, 1, 1, &error), JEK_HOST_OK) << error.message;
  char* path = nullptr;
  EXPECT_EQ(fetch(plugin, JEK_HOST_OUT_PATH, &path, &error), JEK_HOST_OK) << error.message;
  EXPECT_EQ(std::string(path == nullptr ? "" : path), "C:\\a.mp3");
  for (char** variable : {&path, &line, &bad, &ext}) EXPECT_EQ(release(variable), 0);
  EXPECT_EQ(unload(plugin), JEK_HOST_OK);
}

}  // namespace
}  // namespace jek::wine_test
