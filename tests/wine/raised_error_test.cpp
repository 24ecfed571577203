// SPDX-License-Identifier: MIT
// Errors as the host sees them: the structured exception, the error object
// read and destroyed through its class record, and the plug-in's state and
// usability afterwards.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
// the sequence goes through: every failure must raise EOutOfMemory, but for
// one the writer makes good, and nothing may leak or be freed twice
// (TearDown). The writer's text grows into a block larger than it needs; when
// the manager has no block that large, the writer asks for exactly what the
// text needs (AppendPartsGrowing): then the calls go through, the request
// after the refused one asks for less, and the host fetches the whole text,
// the same as when no request fails.
TEST_F(RaisedErrorTest, EveryFailedRequestInsideACallRaisesOutOfMemoryOrIsMadeGood) {
  const host::HostConstant info_line("#EXTINF:215,Artist - Song");
  const host::HostConstant path_line("C:\\Music\\song.mp3");
  const host::HostConstant title("Artist - Song ");
  struct Sequence {
    const char* label;
    std::function<std::string()> calls;  // gives what the host fetched
    bool makes_good = false;             // a refused growth may be made good
  };
  const Sequence sequences[] = {
      {"read",
       [&] {
         In(info_line.Get());
         In(path_line.Get());
         HostText out = Var();
         plugin().Call(&PluginExports::Out_1, out.Var());
         std::string fetched(out.View());
         plugin().Call(&PluginExports::Out_2, out.Var());
         return fetched + "|" + std::string(out.View());
       }},
      {"write",
       [&] {
         plugin().Call(&PluginExports::Clear, 0);
         plugin().Call(&PluginExports::PlayLitsInfo, 0, 215, 0, 0, nullptr);
         plugin().Call(&PluginExports::InSave, 0, path_line.Get(), title.Get(), ext_.Get());
         plugin().Call(&PluginExports::InSave, 0, path_line.Get(), title.Get(), ext_.Get());
         HostText out = Var();
         plugin().Call(&PluginExports::OutSave, out.Var());
         return std::string(out.View());
       },
       true},
      {"identity",
       [&] {
         HostText out = Var();
         std::string fetched;
         for (auto fn : {&PluginExports::About, &PluginExports::Info, &PluginExports::DllInfo}) {
           plugin().Call(fn, out.Var());
           fetched += std::string(out.View()) + "|";
         }
         plugin().Call(&PluginExports::Ext, out.Var(), 1);
         fetched += std::string(out.View()) + "|";
         plugin().Call(&PluginExports::ExtInfo, out.Var(), 1);
         return fetched + std::string(out.View());
       }},
  };
  // The header comes with the first text since load only: written here, so
  // that every run of the writer's sequence writes the same text.
  plugin().Call(&PluginExports::InSave, 0, path_line.Get(), title.Get(), ext_.Get());
  plugin().Call(&PluginExports::Clear, 0);
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.label);
    int failures = 0;
    std::vector<std::string> made_good;  // fetched although a request failed
    std::optional<std::string> whole;    // fetched when no request failed
    for (int64_t nth = 1; nth < 500; ++nth) {
      memory().ResetCounters();
      memory().GuardSizes(INT32_MAX);  // records the sizes asked for, refuses none
      memory().FailRequest(nth);
      std::optional<std::string> fetched;
      try {
        fetched = sequence.calls();
      } catch (const host::PluginException& error) {
        EXPECT_EQ(error.ClassName(), "EOutOfMemory") << "request " << nth;
        EXPECT_EQ(error.Message(), "Out of memory") << "request " << nth;
      }
      if (memory().FailedRequests() == 0) {
        EXPECT_TRUE(fetched) << "request " << nth << ": raised, but no request failed";
        whole = fetched;
        break;  // the sequence made fewer requests: it went through
      }
      ++failures;
      if (!fetched) continue;
      EXPECT_TRUE(sequence.makes_good) << "request " << nth << " failed but the calls went through";
      const std::vector<int32_t> asked = memory().Asked();
      const auto failed = static_cast<std::size_t>(nth - 1);
      if (asked.size() <= failed + 1) {
        ADD_FAILURE() << "request " << nth << " failed and no request followed to make it good";
      } else {
        EXPECT_LT(asked[failed + 1], asked[failed])
            << "request " << nth << " was refused, and the next one asks for as much";
      }
      made_good.push_back(*fetched);
    }
    memory().ResetCounters();
    ASSERT_TRUE(whole) << "the sequence never went through";
    EXPECT_GT(failures, 1);
    for (const std::string& fetched : made_good) {
      EXPECT_EQ(fetched, *whole) << "a failed request made good gives what an unfailed run gives";
    }
    if (sequence.makes_good) {
      EXPECT_FALSE(made_good.empty()) << "no refused growth was made good: the case proves nothing";
    }
  }
}

}  // namespace
}  // namespace jek::wine_test
