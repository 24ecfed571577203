// SPDX-License-Identifier: MIT
// Every allocation of an exported call failed in turn, through the tracking
// manager under which the DLL is loaded.
//
// For each case the call first runs without a failure, which gives its normal
// outcome, the state it leaves and the number of requests it makes. Then, on a
// freshly loaded library each time, the 1st, 2nd, ... request of the call is
// made to fail until the call runs through without meeting the failure. Each
// failed call must raise "EOutOfMemory" / "Out of memory" to the host; the
// fields the call assigns must hold their new values up to the failing
// operation and their old ones from there on (SaveText only ever with whole
// parts appended); the same call must then succeed; and after the host lets go
// of its texts and the library is unloaded, every block has been freed once.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "checker/sweep/failure_sweep.h"
#include "tests/wine_stress/figures.h"
#include "tests/wine_stress/plugin_session.h"

namespace jek::stress {
namespace {

using host::PluginExports;

constexpr const char* kExtInfLine = "#EXTINF:215,Artist - Song";
constexpr const char* kPathLine = "C:\\Music\\song.mp3";
constexpr const char* kSavePath = "C:\\Music\\song.mp3\r\n";
constexpr const char* kSaveTitle = "Artist - Song ";
constexpr const char* kHeader = "#EXTM3U\r\n";
constexpr const char* kSaveInfo = "#EXTINF:215,Artist - Song \r\n";

// Everything one attempt works with: the library, the argument records the
// calls pass (made before any failure is planned, so that only the plug-in's
// requests are counted), the call's output variable (holding a record of the
// host before the call) and a text the host keeps across the call.
struct Bench {
  Session session;
  host::HostText extinf_line = Text(kExtInfLine);
  host::HostText path_line = Text(kPathLine);
  host::HostText bad_line = Text("#EXTINF:abc,Title");
  host::HostText save_path = Text(kSavePath);
  host::HostText save_title = Text(kSaveTitle);
  host::HostText plain_title = Text("Song");
  host::HostText ignored_text = Text("x");
  host::HostConstant constant_line{kPathLine};
  host::HostText out = Text("previous value");
  host::HostText held = Text("");
  // The host record a call passed as its line, if it passed one.
  char* passed_line = nullptr;

  void In(char* line, bool record = true) {
    if (record) passed_line = line;
    session.In(line);
  }
};

// What the host sees of one bench.
struct Snapshot {
  Observed seen;
  std::string out;
  const char* out_record = nullptr;
  std::string held;
};

Snapshot Look(Bench& b) {
  Snapshot s{b.session.Observe(), std::string(b.out.View()), b.out.Get(),
             std::string(b.held.View())};
  EXPECT_TRUE(IsValidRecord(b.out.Get()));
  EXPECT_TRUE(IsValidRecord(b.held.Get()));
  return s;
}

enum class Field { Duration, Path, Title, Save, Out };

const char* NameOf(Field f) {
  switch (f) {
    case Field::Duration:
      return "Duration";
    case Field::Path:
      return "OutPath";
    case Field::Title:
      return "OutTitle";
    case Field::Save:
      return "SaveText";
    case Field::Out:
      return "the output variable";
  }
  return "?";
}

std::string ValueOf(Field f, const Snapshot& s) {
  switch (f) {
    case Field::Duration:
      return std::to_string(s.seen.duration);
    case Field::Path:
      return s.seen.path;
    case Field::Title:
      return s.seen.title;
    case Field::Save:
      return s.seen.save;
    case Field::Out:
      return s.out;
  }
  return {};
}

constexpr Field kAllFields[] = {Field::Duration, Field::Path, Field::Title, Field::Save,
                                Field::Out};

void FetchInto(Bench& b, void (__stdcall* PluginExports::*member)(char**)) {
  b.session.Plugin().Call(member, b.out.Var());
}

void Identity(Bench& b, void (__stdcall* PluginExports::*member)(char**, uint32_t)) {
  b.session.Plugin().Call(member, b.out.Var(), 1u);
}

void SetUpEntry(Bench& b) {
  b.session.PlayLitsInfo(215);
  b.session.InSave(b.session.Keep("C:\\a.mp3\r\n"), b.session.Keep("A "));
}

void SetUpEverything(Bench& b) {
  b.session.In(b.session.Keep(kExtInfLine));
  b.session.In(b.session.Keep(kPathLine));
  SetUpEntry(b);
}

struct FailureCase {
  const char* label;
  void (*setup)(Bench&);
  void (*call)(Bench&);
  // The observable fields the call assigns, in the order it assigns them.
  std::vector<Field> order = {};
  // When SaveText is among them: the parts the call appends, in order.
  std::vector<std::string> save_parts = {};
  // The first part is the header, which is written only once per load.
  bool header_first = false;
  // The call must make no request at all (texts handed on by reference).
  bool allocation_free = false;
  // The normal outcome of the call.
  Outcome clean = Returned();
};

void NoSetup(Bench&) {}

const FailureCase kCases[] = {
    {.label = "In_extinf_line",
     .setup = NoSetup,
     .call = [](Bench& b) { b.In(b.extinf_line.Get()); },
     .order = {Field::Duration, Field::Title}},
    {.label = "In_path_with_derived_title",
     .setup = NoSetup,
     .call = [](Bench& b) { b.In(b.path_line.Get()); },
     .order = {Field::Path, Field::Title}},
    {.label = "In_path_after_extinf",
     .setup = [](Bench& b) { b.session.In(b.session.Keep(kExtInfLine)); },
     .call = [](Bench& b) { b.In(b.path_line.Get()); },
     .order = {Field::Path}},
    {.label = "In_line_as_host_constant",
     .setup = NoSetup,
     .call = [](Bench& b) { b.In(b.constant_line.Get(), false); },
     .order = {Field::Path, Field::Title}},
    {.label = "In_bad_duration",
     .setup = NoSetup,
     .call = [](Bench& b) { b.In(b.bad_line.Get()); },
     .clean = Raised("EConvertError", "'abc' is not a valid integer value")},
    {.label = "InSave_first_with_header",
     .setup = [](Bench& b) { b.session.PlayLitsInfo(215); },
     .call = [](Bench& b) { b.session.InSave(b.save_path.Get(), b.save_title.Get()); },
     .order = {Field::Save},
     .save_parts = {kHeader, kSaveInfo, kSavePath},
     .header_first = true},
    {.label = "InSave_extinf_entry",
     .setup = SetUpEntry,
     .call = [](Bench& b) { b.session.InSave(b.save_path.Get(), b.save_title.Get()); },
     .order = {Field::Save},
     .save_parts = {kSaveInfo, kSavePath}},
    {.label = "InSave_after_OutSave_copy_on_write",
     .setup =
         [](Bench& b) {
           SetUpEntry(b);
           b.session.Plugin().Call(&PluginExports::OutSave, b.held.Var());
         },
     .call = [](Bench& b) { b.session.InSave(b.save_path.Get(), b.save_title.Get()); },
     .order = {Field::Save},
     .save_parts = {kSaveInfo, kSavePath}},
    {.label = "InSave_path_only_entry",
     .setup = SetUpEntry,
     .call = [](Bench& b) { b.session.InSave(b.save_path.Get(), b.plain_title.Get()); },
     .order = {Field::Save},
     .save_parts = {kSavePath}},
    {.label = "Out_1",
     .setup = SetUpEverything,
     .call = [](Bench& b) { FetchInto(b, &PluginExports::Out_1); },
     .order = {Field::Out},
     .allocation_free = true},
    {.label = "Out_2",
     .setup = SetUpEverything,
     .call = [](Bench& b) { FetchInto(b, &PluginExports::Out_2); },
     .order = {Field::Out},
     .allocation_free = true},
    {.label = "OutSave",
     .setup = SetUpEverything,
     .call = [](Bench& b) { FetchInto(b, &PluginExports::OutSave); },
     .order = {Field::Out},
     .allocation_free = true},
    {.label = "Clear",
     .setup = SetUpEverything,
     .call = [](Bench& b) { b.session.Clear(); },
     .order = {Field::Path, Field::Title, Field::Save, Field::Duration},
     .allocation_free = true},
    {.label = "PlayLitsInfo",
     .setup = SetUpEverything,
     .call =
         [](Bench& b) {
           b.session.Plugin().Call(&PluginExports::PlayLitsInfo, 0, -5, 0, 0, b.ignored_text.Get());
         },
     .order = {Field::Duration},
     .allocation_free = true},
    {.label = "DllInfo",
     .setup = NoSetup,
     .call = [](Bench& b) { FetchInto(b, &PluginExports::DllInfo); },
     .order = {Field::Out}},
    {.label = "About",
     .setup = NoSetup,
     .call = [](Bench& b) { FetchInto(b, &PluginExports::About); },
     .order = {Field::Out}},
    {.label = "Info",
     .setup = NoSetup,
     .call = [](Bench& b) { FetchInto(b, &PluginExports::Info); },
     .order = {Field::Out}},
    {.label = "Ext_1",
     .setup = NoSetup,
     .call = [](Bench& b) { Identity(b, &PluginExports::Ext); },
     .order = {Field::Out}},
    {.label = "ExtInfo_1",
     .setup = NoSetup,
     .call = [](Bench& b) { Identity(b, &PluginExports::ExtInfo); },
     .order = {Field::Out}},
};

std::string Join(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  return std::accumulate(parts.begin() + static_cast<std::ptrdiff_t>(from),
                         parts.begin() + static_cast<std::ptrdiff_t>(to), std::string());
}

// Checks the state after a failed call against the rule of the header
// comment. Gives the number of SaveText parts the failed call had appended.
std::size_t ExpectAssignedPrefix(const FailureCase& c, const Snapshot& before,
                                 const Snapshot& clean, const Snapshot& after) {
  for (Field f : kAllFields) {
    if (std::find(c.order.begin(), c.order.end(), f) == c.order.end()) {
      EXPECT_EQ(ValueOf(f, after), ValueOf(f, before)) << NameOf(f) << " is not the call's";
    }
  }
  std::size_t parts_taken = 0;
  bool assigning = true;  // every field so far holds its new value
  for (Field f : c.order) {
    if (f == Field::Save && !c.save_parts.empty()) {
      std::size_t j = 0;
      while (j <= c.save_parts.size() &&
             after.seen.save != before.seen.save + Join(c.save_parts, 0, j)) {
        ++j;
      }
      EXPECT_LE(j, c.save_parts.size()) << "SaveText is half-made: " << after.seen.save;
      EXPECT_TRUE(assigning || j == 0) << "SaveText grew after an earlier field failed";
      if (j < c.save_parts.size()) assigning = false;
      parts_taken = j;
      continue;
    }
    const std::string now = ValueOf(f, after);
    if (now == ValueOf(f, clean) && now != ValueOf(f, before)) {
      EXPECT_TRUE(assigning) << NameOf(f) << " was assigned after an earlier field failed";
    } else {
      EXPECT_EQ(now, ValueOf(f, before)) << NameOf(f) << " holds neither its old nor its new value";
      if (f == Field::Out) {
        EXPECT_EQ(after.out_record, before.out_record) << "the output variable was replaced";
      }
      assigning = false;
    }
  }
  EXPECT_EQ(after.held, before.held) << "a text the host holds was changed";
  return parts_taken;
}

// The state after the same call was repeated on the failed state.
void ExpectRetried(const FailureCase& c, const Snapshot& clean, const Snapshot& after,
                   std::size_t parts_taken, const Snapshot& retried) {
  for (Field f : kAllFields) {
    if (f == Field::Save && !c.save_parts.empty()) {
      const std::size_t skip = c.header_first && parts_taken >= 1 ? 1 : 0;
      EXPECT_EQ(retried.seen.save, after.seen.save + Join(c.save_parts, skip, c.save_parts.size()));
    } else {
      EXPECT_EQ(ValueOf(f, retried), ValueOf(f, clean)) << NameOf(f) << " after the retry";
    }
  }
}

// The line record passed in is held by the host and LineText, and by OutPath
// when the line became the path: the call's own reference has been given up.
void ExpectLineReferences(const Bench& b, const Snapshot& s) {
  if (b.passed_line == nullptr) return;
  EXPECT_EQ(host::RefCountOf(b.passed_line), 2 + (s.seen.path_record == b.passed_line ? 1 : 0));
}

// The tests' manager, as the failure sweep needs it.
const check::SweptManager& SweptMemory() {
  static const check::SweptManager manager{[] { return Memory().Requests(); },
                                           [](int64_t nth) { Memory().FailRequest(nth); },
                                           [] { return Memory().FailedRequests(); }};
  return manager;
}

class AllocationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AllocationFailure, EveryRequestFailedInTurn) {
  const FailureCase& c = GetParam();
  const BlockBalance balance;

  Snapshot before, clean;
  int64_t requests = 0;
  {
    Bench b;
    c.setup(b);
    before = Look(b);
    const int64_t start = Memory().Requests();
    EXPECT_EQ(Attempt([&] { c.call(b); }), c.clean);
    requests = Memory().Requests() - start;
    clean = Look(b);
    ExpectLineReferences(b, clean);
    if (!c.save_parts.empty()) {
      ASSERT_EQ(clean.seen.save, before.seen.save + Join(c.save_parts, 0, c.save_parts.size()));
    }
  }
  balance.Expect();
  if (c.allocation_free) {
    EXPECT_EQ(requests, 0) << "a text handed on by reference was copied";
  }

  int64_t failed = 0;
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests) + " failed");
    ASSERT_LE(n, requests + 1) << "the call met more requests than without a failure";
    {
      Bench b;
      c.setup(b);
      const Snapshot start = Look(b);
      Outcome outcome;
      const bool hit =
          check::CallFailing(SweptMemory(), n, [&] { outcome = Attempt([&] { c.call(b); }); });
      if (!hit) {
        EXPECT_EQ(n, requests + 1) << "the call made fewer requests than without a failure";
        EXPECT_EQ(outcome, c.clean);
        break;
      }
      ++failed;
      const Snapshot after = Look(b);
      if (outcome == c.clean && outcome != OutOfMemory()) {
        // A growing append made the refused request good by asking for the
        // exact size: then everything is as after a run without a failure.
        EXPECT_EQ(after.seen.path, clean.seen.path);
        EXPECT_EQ(after.seen.title, clean.seen.title);
        EXPECT_EQ(after.seen.save, clean.seen.save);
        EXPECT_EQ(after.seen.duration, clean.seen.duration);
        EXPECT_EQ(after.out, clean.out);
        EXPECT_EQ(after.held, clean.held);
      } else {
        EXPECT_EQ(outcome, OutOfMemory());
        ExpectLineReferences(b, after);
        const std::size_t parts_taken = ExpectAssignedPrefix(c, start, clean, after);

        EXPECT_EQ(Attempt([&] { c.call(b); }), c.clean) << "the library is not usable again";
        const Snapshot retried = Look(b);
        ExpectRetried(c, clean, after, parts_taken, retried);
      }
    }
    balance.Expect();
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(failed, requests);
  Figure("allocation sites failed " + std::string(c.label) + " " + std::to_string(failed));
}

INSTANTIATE_TEST_SUITE_P(Exports, AllocationFailure, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

}  // namespace
}  // namespace jek::stress
