// Errors as the host sees them: the structured exception, the error object
// read and destroyed through its class record, and the plug-in's state and
// usability afterwards.
#include <cstring>
#include <functional>
#include <thread>

#include "abi/shared_abi.h"
#include "checker/run_checks.h"
#include "host/windows_api.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using host::HostText;
using host::PluginExports;
using host::RaisedError;

using RaisedErrorTest = CountingPluginTest;

// The conversion error, out of memory and a refused free, each read and
// destroyed through its error object: the interface check that `plhost check`
// runs.
TEST(RaisedErrorsCheck, EachErrorArrivesAsTheStructuredExceptionWithItsErrorObject) {
  EXPECT_EQ(check::RunCheck("raised-errors", PluginPath()), std::vector<std::string>{});
}

TEST_F(RaisedErrorTest, TheErrorObjectAndItsMessageAreSharedManagerBlocksUntilDestroyed) {
  HostText line = Text("#EXTINF:x,y");
  // The export called inside the bare guard, so that the error object can be
  // looked at before anything destroys it.
  struct Call {
    const PluginExports* exports;
    char* line;
    char* ext;
  } call{&plugin().Exports(), line.Get(), ext_.Get()};
  host::CaughtException caught{};
  ASSERT_TRUE(host::RunGuarded(
      [](void* context) {
        const auto* c = static_cast<const Call*>(context);
        c->exports->In(0, c->line, c->ext, 1, 1);
      },
      &call, abi::kErrorExceptionCode, &caught));
  const auto* object = reinterpret_cast<const char*>(uintptr_t{caught.parameters[1]});
  char* message = nullptr;
  std::memcpy(&message, object + 4, sizeof message);
  EXPECT_TRUE(memory().Owns(object)) << "the object is not a block of the shared manager";
  EXPECT_TRUE(memory().Owns(host::BlockOf(message))) << "nor is its message";

  const RaisedError error = host::TakeRaisedError(caught);
  EXPECT_EQ(error.message, "'x' is not a valid integer value");
  EXPECT_FALSE(memory().Owns(object)) << "the destructor did not free the object";
  EXPECT_FALSE(memory().Owns(host::BlockOf(message))) << "nor its message";
}

TEST_F(RaisedErrorTest, AfterAConversionErrorTheLineIsHeldAndTheCallsReferencesAreGivenUp) {
  HostText path_line = Text("C:\\Music\\song.mp3");
  In(path_line.Get());
  plugin().Call(&PluginExports::PlayLitsInfo, 0, 77, 0, 0, nullptr);

  HostText bad = Text("#EXTINF:12a,Title");
  HostText ext = Text(".M3U");
  const RaisedError error =
      ErrorOf([&] { plugin().Call(&PluginExports::In, 0, bad.Get(), ext.Get(), 1, 1); });
  EXPECT_EQ(error.message, "'12a' is not a valid integer value");
  EXPECT_EQ(bad.RefCount(), 2) << "host and LineText";
  EXPECT_EQ(ext.RefCount(), 2) << "host and ExtText";
  EXPECT_EQ(OutPath(), "C:\\Music\\song.mp3");
  EXPECT_EQ(OutTitle(), "song");
  EXPECT_EQ(Time(), 77);

  // Fully usable: the next line is read as usual, and LineText lets go.
  HostText good = Text("#EXTINF:215,Artist - Song");
  In(good.Get());
  EXPECT_EQ(bad.RefCount(), 1);
  EXPECT_EQ(OutTitle(), "Artist - Song ");
  EXPECT_EQ(Time(), 215);
}

TEST_F(RaisedErrorTest, TheGuardCatchesErrorsRepeatedlyAndOnOtherThreads) {
  HostText bad = Text("#EXTINF:bad,x");
  auto raise_many = [&] {
    for (int i = 0; i < 200; ++i) {
      const RaisedError error = ErrorOf([&] { In(bad.Get()); });
      if (error.ClassName() != "EConvertError") return false;
    }
    return true;
  };
  EXPECT_TRUE(raise_many());
  // One call at a time, but from another thread each time.
  for (int t = 0; t < 3; ++t) {
    bool ok = false;
    std::thread worker([&] { ok = raise_many(); });
    worker.join();
    EXPECT_TRUE(ok) << "thread " << t;
  }
  HostText good = Text("D:\\a.mp3");
  In(good.Get());
  EXPECT_EQ(OutPath(), "D:\\a.mp3");
}

// --- Memory failures ---------------------------------------------------------

TEST_F(RaisedErrorTest, AFailedRequestRaisesOutOfMemoryFromThePreparedObject) {
  HostText about = Text("old value");
  const char* old_value = about.Get();
  memory().FailRequest(1);
  const RaisedError first = ErrorOf([&] { plugin().Call(&PluginExports::About, about.Var()); });
  EXPECT_EQ(first.exception.code, 0x0EEDFADEu);
  EXPECT_EQ(first.exception.parameter_count, 7u);
  EXPECT_EQ(first.ClassName(), "EOutOfMemory");
  EXPECT_EQ(first.message, "Out of memory");
  EXPECT_EQ(first.help_context, 0);
  EXPECT_EQ(about.Get(), old_value) << "the variable changed although nothing was made";
  EXPECT_EQ(about.RefCount(), 1);

  memory().FailRequest(1);
  const RaisedError second = ErrorOf([&] { plugin().Call(&PluginExports::Info, about.Var()); });
  EXPECT_EQ(second.ClassName(), "EOutOfMemory");
  // Prepared at load from the private heap, raised again, never destroyed.
  EXPECT_EQ(second.object, first.object);
  EXPECT_FALSE(memory().Owns(reinterpret_cast<void*>(uintptr_t{first.object})));
  EXPECT_EQ(second.message, "Out of memory");
}

// Fails each request of a sequence of calls in turn, from the first on, until
// the sequence goes through: every failure must be EOutOfMemory, and nothing
// may leak or be freed twice (TearDown).
TEST_F(RaisedErrorTest, EveryFailedRequestInsideACallRaisesOutOfMemoryAndLeaksNothing) {
  const host::HostConstant info_line("#EXTINF:215,Artist - Song");
  const host::HostConstant path_line("C:\\Music\\song.mp3");
  const host::HostConstant title("Artist - Song ");
  struct Sequence {
    const char* label;
    std::function<void()> calls;
  };
  const Sequence sequences[] = {
      {"read",
       [&] {
         In(info_line.Get());
         In(path_line.Get());
         HostText out = Var();
         plugin().Call(&PluginExports::Out_1, out.Var());
         plugin().Call(&PluginExports::Out_2, out.Var());
       }},
      {"write",
       [&] {
         plugin().Call(&PluginExports::PlayLitsInfo, 0, 215, 0, 0, nullptr);
         plugin().Call(&PluginExports::InSave, 0, path_line.Get(), title.Get(), ext_.Get());
         plugin().Call(&PluginExports::InSave, 0, path_line.Get(), title.Get(), ext_.Get());
         HostText out = Var();
         plugin().Call(&PluginExports::OutSave, out.Var());
       }},
      {"identity",
       [&] {
         HostText out = Var();
         for (auto fn : {&PluginExports::About, &PluginExports::Info, &PluginExports::DllInfo}) {
           plugin().Call(fn, out.Var());
         }
         plugin().Call(&PluginExports::Ext, out.Var(), 1);
         plugin().Call(&PluginExports::ExtInfo, out.Var(), 1);
       }},
  };
  for (const Sequence& sequence : sequences) {
    int failures = 0;
    for (int64_t nth = 1; nth < 500; ++nth) {
      memory().ResetCounters();
      memory().FailRequest(nth);
      bool raised = false;
      try {
        sequence.calls();
      } catch (const host::PluginException& error) {
        raised = true;
        EXPECT_EQ(error.ClassName(), "EOutOfMemory") << sequence.label << ", request " << nth;
        EXPECT_EQ(error.Message(), "Out of memory") << sequence.label << ", request " << nth;
      }
      if (memory().FailedRequests() == 0) {
        EXPECT_FALSE(raised) << sequence.label << ", request " << nth;
        break;  // the sequence made fewer requests: it went through
      }
      // A growing append asks for the exact size when a larger block is
      // refused, so a failed request of the writer may be made good.
      EXPECT_TRUE(raised || sequence.label == std::string("write"))
          << sequence.label << ": request " << nth << " failed but the calls went through";
      ++failures;
    }
    memory().FailRequest(0);
    EXPECT_GT(failures, 1) << sequence.label;
  }
}

}  // namespace
}  // namespace jek::wine_test
