// SPDX-License-Identifier: MIT
// Every block request of the reader's, the writer's and the state's operations
// failed in turn. Each failed call must raise "Out of memory", leave the state
// at one of the steps the rules pass through (what was assigned before the
// failing operation keeps its new value, nothing is half-made), keep every
// record sound, and leave the library usable: the same call made again
// completes as the rules say from wherever the failure left the state. Once
// state and host let go, no block is left.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/plugin_state.h"
#include "reader/line_reader.h"
#include "tests/reliability/failure_sweep.h"
#include "tests/reliability/host_texts.h"
#include "tests/reliability/model/state_model.h"
#include "tests/reliability/state_checks.h"
#include "tests/support/memory_test.h"
#include "writer/playlist_writer.h"

namespace jek {
namespace {

using model::ModelRun;
using model::StateSnapshot;
using reliability::ArgumentForm;
using reliability::FailureSweep;
using reliability::HostTexts;

// The results a complete call must give, where the scenario names them.
struct Expected {
  std::optional<std::string> out_path{}, out_title{}, save_text{};
  std::optional<int32_t> duration{};
};

enum class Blocks { Always, ForConstants, Never };

using Call = std::function<void(PluginState&)>;

struct Scenario {
  std::string label;
  // Brings a fresh state to the scenario's starting point; nothing fails here.
  std::function<void(PluginState&, HostTexts&)> prepare;
  // Makes the host's arguments and gives the call under test, so that making
  // them is no part of the requests failed in turn.
  std::function<Call(HostTexts&)> bind;
  // What the rules say the call does from a given state.
  std::function<ModelRun(const StateSnapshot&)> model;
  Expected expected;
  // Whether the call asks for blocks: stored constants are copied, while a
  // record is stored by reference.
  Blocks blocks = Blocks::Always;
  // Checked after every attempt, failed or not; may be empty.
  std::function<void(const PluginState&, HostTexts&)> invariant{};
};

struct Line {
  std::string text;
  uint8_t strip = 1, use_ext_inf = 1;
  std::string ext = ".m3u";
};

struct Entry {
  std::string path, title;
  int32_t duration = 0;
};

void Feed(PluginState& state, HostTexts& host, const Line& line) {
  ReadLine(state, host.Text(line.text), host.Text(line.ext), line.strip, line.use_ext_inf);
}

Call BindFeed(HostTexts& host, const Line& line) {
  const HostString text = host.Text(line.text), ext = host.Text(line.ext);
  return [=](PluginState& state) { ReadLine(state, text, ext, line.strip, line.use_ext_inf); };
}

Call BindSave(HostTexts& host, const Entry& entry) {
  const HostString path = host.Text(entry.path), title = host.Text(entry.title);
  const HostString ext = host.Text(".m3u");
  return [=](PluginState& state) {
    SetDuration(state, entry.duration);
    AppendEntry(state, path, title, ext);
  };
}

void Save(PluginState& state, HostTexts& host, const Entry& entry) { BindSave(host, entry)(state); }

// ReadLine(line) after the lines of `before` have been read.
Scenario Reading(std::string label, std::vector<Line> before, const Line& line, Expected expected,
                 Blocks blocks = Blocks::Always) {
  return {std::move(label),
          [before = std::move(before)](PluginState& state, HostTexts& host) {
            for (const Line& l : before) Feed(state, host, l);
          },
          [line](HostTexts& host) { return BindFeed(host, line); },
          [line](const StateSnapshot& s) {
            return model::ModelReadLine(s, line.text, line.ext, line.strip, line.use_ext_inf);
          },
          std::move(expected),
          blocks};
}

// AppendEntry(entry) after the entries of `before` have been written; `clear`
// empties the outputs between the two.
Scenario Writing(std::string label, std::vector<Entry> before, bool clear, const Entry& entry,
                 Expected expected, Blocks blocks = Blocks::Always) {
  return {std::move(label),
          [before = std::move(before), clear](PluginState& state, HostTexts& host) {
            for (const Entry& e : before) Save(state, host, e);
            if (clear) ClearOutputs(state);
            SetDuration(state, 0);
          },
          [entry](HostTexts& host) { return BindSave(host, entry); },
          [entry](StateSnapshot s) {
            s.Duration = entry.duration;
            return model::ModelAppendEntry(s, entry.path, entry.title, ".m3u");
          },
          std::move(expected),
          blocks};
}

// A call that must change nothing in the state and needs no block.
ModelRun Unchanged(const StateSnapshot& s) {
  return ModelRun{{s, s}, {false, false}, std::nullopt};
}

const std::vector<Line> kOneEntryRead = {{"#EXTINF:215,Artist - Song"}, {"C:\\Music\\song.mp3"}};

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> all = {
      Reading("ReadLine: #EXTINF line", {}, {"#EXTINF:215,Artist - Song"},
              {.out_title = "Artist - Song ", .duration = 215}),
      // WorkTitle's block has room for the second title: written over in place.
      Reading("ReadLine: #EXTINF line replacing a waiting title", {{"#EXTINF:1,First"}},
              {"#EXTINF:2,Second "}, {.out_title = "Second ", .duration = 2}, Blocks::ForConstants),
      Reading("ReadLine: #EXTINF line whose title outgrows WorkTitle's block",
              {{"#EXTINF:1,First"}}, {"#EXTINF:2," + std::string(60, 'S')},
              {.out_title = std::string(60, 'S') + " ", .duration = 2}),
      Reading("ReadLine: #EXTINF line with an invalid duration", {{"#EXTINF:7,Old"}},
              {"#EXTINF:21x,Song"}, {.out_title = "Old ", .duration = 7}),
      Reading("ReadLine: path line, derived title without extension", {},
              {"C:\\Music\\song.mp3", 1}, {.out_path = "C:\\Music\\song.mp3", .out_title = "song"}),
      Reading("ReadLine: path line, derived title with extension", kOneEntryRead,
              {"D:\\Other\\track.mp3", 0},
              {.out_path = "D:\\Other\\track.mp3", .out_title = "track.mp3"}),
      Reading("ReadLine: path line after #EXTINF", {{"#EXTINF:215,Artist - Song"}},
              {"C:\\Music\\song.mp3"},
              {.out_path = "C:\\Music\\song.mp3", .out_title = "Artist - Song ", .duration = 215},
              Blocks::ForConstants),
      Reading("ReadLine: URL while a title waits", {{"#EXTINF:-1,Stream"}},
              {"http://radio.example.org/live", 0}, {.out_title = "//radio.example.org/live"}),
      Reading("ReadLine: other extension", kOneEntryRead, {"C:\\x.mp3", 1, 1, ".txt"},
              {.out_path = "C:\\Music\\song.mp3"}, Blocks::ForConstants),
      Writing("AppendEntry: first call, with header and #EXTINF line", {}, false,
              {"C:\\Music\\song.mp3\r\n", "Artist - Song ", 215},
              {.save_text = "#EXTM3U\r\n#EXTINF:215,Artist - Song \r\nC:\\Music\\song.mp3\r\n"}),
      Writing("AppendEntry: first call, path only", {}, false, {"C:\\a.mp3", "a", 0},
              {.save_text = "#EXTM3U\r\nC:\\a.mp3"}),
      Writing("AppendEntry: header written, #EXTINF line", {{"C:\\a.mp3\r\n", "", 0}}, false,
              {"C:\\b.mp3", "Title B ", -1},
              {.save_text = "#EXTM3U\r\nC:\\a.mp3\r\n#EXTINF:-1,Title B \r\nC:\\b.mp3"}),
      Writing("AppendEntry: after ClearOutputs, #EXTINF line", {{"C:\\a.mp3\r\n", "A ", 3}}, true,
              {"C:\\b.mp3", "B ", 4}, {.save_text = "#EXTINF:4,B \r\nC:\\b.mp3"}),
      Writing("AppendEntry: after ClearOutputs, path only", {{"C:\\a.mp3\r\n", "A ", 3}}, true,
              {"C:\\b.mp3", "B", 4}, {.save_text = "C:\\b.mp3"}, Blocks::ForConstants),
  };

  // The host fetches SaveText, then one more entry is written: the host's text
  // must stay as it was fetched while SaveText gets a copy of its own.
  all.push_back(
      {"FetchPlaylistText, then AppendEntry: copy on write",
       [](PluginState& state, HostTexts& host) {
         Save(state, host, {"C:\\a.mp3\r\n", "A ", 1});
         FetchPlaylistText(state, &host.Kept());
       },
       [](HostTexts& host) {
         return BindSave(host, {"C:\\b.mp3\r\n", "B ", 2});
       },
       [](StateSnapshot s) {
         s.Duration = 2;
         return model::ModelAppendEntry(s, "C:\\b.mp3\r\n", "B ", ".m3u");
       },
       {.save_text = "#EXTM3U\r\n#EXTINF:1,A \r\nC:\\a.mp3\r\n#EXTINF:2,B \r\nC:\\b.mp3\r\n"},
       Blocks::Always,
       [](const PluginState& state, HostTexts& host) {
         EXPECT_EQ(View(host.Kept()), "#EXTM3U\r\n#EXTINF:1,A \r\nC:\\a.mp3\r\n")
             << "the fetched text changed";
         EXPECT_GE(RefCountOf(state.SaveText), 1);
       }});

  const auto filled = [](PluginState& state, HostTexts& host) {
    for (const Line& l : kOneEntryRead) Feed(state, host, l);
    Save(state, host, {"C:\\a.mp3\r\n", "A ", 1});
  };
  all.push_back({"ClearOutputs",
                 filled,
                 [](HostTexts&) -> Call { return [](PluginState& state) { ClearOutputs(state); }; },
                 model::ModelClearOutputs,
                 {.out_path = "", .out_title = "", .save_text = "", .duration = -1},
                 Blocks::Never});
  for (int which = 0; which < 3; ++which) {
    static const char* const kNames[] = {"FetchPath", "FetchTitle", "FetchPlaylistText"};
    all.push_back({kNames[which],
                   filled,
                   [which](HostTexts& host) -> Call {
                     HostString* out = &host.Kept();
                     return [=](PluginState& state) {
                       if (which == 0) FetchPath(state, out);
                       if (which == 1) FetchTitle(state, out);
                       if (which == 2) FetchPlaylistText(state, out);
                     };
                   },
                   Unchanged,
                   {},
                   Blocks::Never,
                   [which](const PluginState& state, HostTexts& host) {
                     const HostString field = which == 0   ? state.OutPath
                                              : which == 1 ? state.OutTitle
                                                           : state.SaveText;
                     EXPECT_TRUE(field);
                     EXPECT_EQ(host.Kept(), field) << "the field's own record is handed out";
                   }});
  }
  return all;
}

class StateAllocationTest : public ::testing::TestWithParam<ArgumentForm> {
 protected:
  void SetUp() override { live_before_ = scope_.memory().LiveBlocks(); }
  testing::TrackingMemory& memory() { return scope_.memory(); }

  // One attempt of the sweep: prepare, call with the failure planned, check.
  void RunAttempt(const Scenario& scenario, FailureSweep& sweep);

  testing::TrackingScope scope_;
  int64_t live_before_ = 0;
};

void ExpectResults(const Expected& expected, const PluginState& state) {
  if (expected.out_path) {
    EXPECT_EQ(View(state.OutPath), *expected.out_path);
  }
  if (expected.out_title) {
    EXPECT_EQ(View(state.OutTitle), *expected.out_title);
  }
  if (expected.save_text) {
    EXPECT_EQ(View(state.SaveText), *expected.save_text);
  }
  if (expected.duration) {
    EXPECT_EQ(state.Duration, *expected.duration);
  }
}

// What the host holds, with the message of a conversion error it caught (the
// memory errors' messages are constants).
std::vector<HostString> Holdings(const HostTexts& host, const std::optional<PluginError>& error) {
  std::vector<HostString> holdings = host.Holdings();
  if (error && error->Kind() == ErrorKind::ConvertError) holdings.push_back(error->Message());
  return holdings;
}

void StateAllocationTest::RunAttempt(const Scenario& scenario, FailureSweep& sweep) {
  PluginState state;
  {
    HostTexts host(GetParam());
    scenario.prepare(state, host);
    const Call call = scenario.bind(host);
    const ModelRun run = scenario.model(model::Snapshot(state));
    const reliability::Attempt attempt = sweep.Run([&] { call(state); });
    reliability::ExpectSoundRecords(memory(), state, Holdings(host, attempt.error), live_before_);
    if (scenario.invariant) scenario.invariant(state, host);

    if (!attempt.failure_hit || attempt.Recovered()) {
      reliability::ExpectOutcome(run, attempt.error, state);
      ExpectResults(scenario.expected, state);
    } else {
      reliability::ExpectOutOfMemory(attempt.error);
      const StateSnapshot left = model::Snapshot(state);
      EXPECT_TRUE(run.MayBeLeftByMemoryFailure(left))
          << "half-made: " << model::Difference(run.Final(), left);

      // Still usable: the same call again runs as the rules say from here.
      const ModelRun again = scenario.model(left);
      std::optional<PluginError> error;
      try {
        call(state);
      } catch (const PluginError& e) {
        error.emplace(e);
      }
      reliability::ExpectOutcome(again, error, state);
      reliability::ExpectSoundRecords(memory(), state, Holdings(host, error), live_before_);
    }
    ReleaseStateTexts(state);
  }
  EXPECT_EQ(memory().LiveBlocks(), live_before_) << "blocks left after everyone let go";
  EXPECT_EQ(memory().RogueFrees(), 0);
}

TEST_P(StateAllocationTest, EveryRequestFailedInTurn) {
  for (const Scenario& scenario : Scenarios()) {
    FailureSweep sweep(memory());
    while (sweep.Due()) {
      SCOPED_TRACE(sweep.NextAttemptTrace(scenario.label));
      RunAttempt(scenario, sweep);
      if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(sweep.Complete()) << scenario.label << " never completed";
    const bool needs_blocks =
        scenario.blocks == Blocks::Always ||
        (scenario.blocks == Blocks::ForConstants && GetParam() == ArgumentForm::Constants);
    EXPECT_EQ(sweep.RequestsFailed() > 0, needs_blocks)
        << scenario.label << ": " << sweep.RequestsFailed() << " block requests";
    std::cout << "[  sweep   ] " << scenario.label << ": " << sweep.RequestsFailed()
              << " request(s) failed in turn\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, StateAllocationTest,
                         ::testing::Values(ArgumentForm::Records, ArgumentForm::Constants),
                         [](const auto& form) {
                           return form.param == ArgumentForm::Records ? "HostRecords"
                                                                      : "HostConstants";
                         });

}  // namespace
}  // namespace jek
