// SPDX-License-Identifier: MIT
// A C++ host on the host library linked with GCC's shared runtime DLLs (no
// -static): the runtime is in the process before the plug-in is loaded, and
// the plug-in's errors still arrive as the host library's exceptions.
#include "abi/shared_abi.h"
#include "host/windows_api.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using host::HostText;
using host::PluginExports;
using host::RaisedError;

using SharedRuntimeHostTest = CountingPluginTest;

TEST_F(SharedRuntimeHostTest, TheRuntimeIsSharedAndThePluginsErrorsArriveAsExceptions) {
  ASSERT_NE(GetModuleHandleW(L"libgcc_s_dw2-1.dll"), nullptr) << "this program links it in";
  HostText bad = Text("#EXTINF:12a,Title");
  const RaisedError conversion = ErrorOf([&] { In(bad.Get()); });
  EXPECT_EQ(conversion.exception.code, abi::kErrorExceptionCode);
  EXPECT_EQ(conversion.ClassName(), "EConvertError");
  EXPECT_EQ(conversion.message, "'12a' is not a valid integer value");

  HostText about = Text("old value");
  memory().FailRequest(1);
  const RaisedError out_of_memory =
      ErrorOf([&] { plugin().Call(&PluginExports::About, about.Var()); });
  EXPECT_EQ(out_of_memory.ClassName(), "EOutOfMemory");
  memory().ResetCounters();

  HostText path = Text("C:\\Music\\song.mp3");
  In(path.Get());
  EXPECT_EQ(OutPath(), "C:\\Music\\song.mp3");
  EXPECT_EQ(OutTitle(), "song");
}

}  // namespace
}  // namespace jek::wine_test
