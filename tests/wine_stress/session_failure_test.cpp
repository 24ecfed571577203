// SPDX-License-Identifier: MIT
// Every allocation of a whole host session failed in turn: a playlist of
// --session-entries entries read line by line (fetching each entry and
// clearing, as a host does), then written back entry by entry and fetched.
//
// For each request of the session, on a freshly loaded library, that one
// request fails: exactly one call must raise "EOutOfMemory", every other call
// must go through, the host goes on with the next call as plhost does, every
// text it fetches is a valid record, the library then writes one more entry
// correctly, and after unload every block has been freed exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "checker/sweep/failure_sweep.h"
#include "tests/wine_stress/figures.h"
#include "tests/wine_stress/plugin_session.h"
#include "tests/wine_stress/stress_options.h"

namespace jek::stress {
namespace {

using host::PluginExports;

// The host's records for a playlist of `entries`: its lines, and for writing
// each entry's path (with CR LF) and title.
struct Playlist {
  std::vector<host::HostText> lines;
  std::vector<host::HostText> paths;
  std::vector<host::HostText> titles;
  host::HostText last_path = Text("C:\\last.mp3\r\n");
  host::HostText last_title = Text("Last ");

  explicit Playlist(int32_t entries) {
    lines.push_back(Text("#EXTM3U"));
    for (int32_t i = 0; i < entries; ++i) {
      const std::string n = std::to_string(i);
      // Every third entry has no #EXTINF line and gets a derived title.
      if (i % 3 != 2) lines.push_back(Text("#EXTINF:" + n + ",Artist - Song " + n));
      lines.push_back(Text("C:\\Music\\song" + n + ".mp3"));
      paths.push_back(Text("C:\\Music\\song" + n + ".mp3\r\n"));
      titles.push_back(Text(i % 3 != 2 ? "Artist - Song " + n + " " : "song" + n));
    }
  }
};

// What the session's calls did.
struct SessionRun {
  int64_t calls = 0;
  int64_t out_of_memory = 0;
  int64_t other_errors = 0;
};

// Runs the session on `s`; every call is attempted, whatever the one before did.
SessionRun RunSession(const Session& s, const Playlist& p) {
  SessionRun run;
  const auto attempt = [&](const auto& call) {
    ++run.calls;
    const Outcome outcome = Attempt(call);
    if (outcome == OutOfMemory()) {
      ++run.out_of_memory;
    } else if (outcome != Returned()) {
      ++run.other_errors;
      ADD_FAILURE() << "call " << run.calls << " " << outcome;
    }
  };
  host::HostText fetched = Text("");
  for (const host::HostText& line : p.lines) {
    attempt([&] { s.In(line.Get()); });
    attempt([&] { s.Plugin().Call(&PluginExports::Out_1, fetched.Var()); });
    EXPECT_TRUE(IsValidRecord(fetched.Get()));
    if (fetched.Get() != nullptr) {
      attempt([&] { s.Plugin().Call(&PluginExports::Out_2, fetched.Var()); });
      EXPECT_TRUE(IsValidRecord(fetched.Get()));
      attempt([&] { s.Clear(); });
    }
  }
  for (std::size_t i = 0; i < p.paths.size(); ++i) {
    attempt([&] { s.PlayLitsInfo(static_cast<int32_t>(i)); });
    attempt([&] { s.InSave(p.paths[i].Get(), p.titles[i].Get()); });
  }
  attempt([&] { s.Plugin().Call(&PluginExports::OutSave, fetched.Var()); });
  EXPECT_TRUE(IsValidRecord(fetched.Get()));
  return run;
}

// One session on a freshly loaded library, for the sweep.
struct SweptPlaylistSession : check::SweptSession {
  explicit SweptPlaylistSession(const Playlist& p) : playlist(p) {}
  void Run() override { run = RunSession(s, playlist); }

  const Playlist& playlist;
  const Session s;
  SessionRun run;
  const int64_t failures_before = Memory().FailedRequests();
};

TEST(SessionFailure, EveryRequestOfAPlaylistSessionFailedInTurn) {
  // Two entries at least, so that the header is written whichever request fails.
  const int32_t entries = std::max(Options().session_entries, 2);
  const Playlist playlist(entries);
  const BlockBalance balance;  // the playlist's own records stay live throughout

  std::string clean_save;  // what the clean session leaves in SaveText
  int64_t calls = 0;
  check::SweepSteps steps;
  steps.load = [&] { return std::make_unique<SweptPlaylistSession>(playlist); };
  steps.clean = [&](check::SweptSession& swept) {
    const auto& clean = static_cast<SweptPlaylistSession&>(swept);
    clean_save = clean.s.Observe().save;
    EXPECT_EQ(clean.run.out_of_memory, 0);
  };
  steps.failed = [&](int64_t n, int64_t requests, check::SweptSession& swept) {
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests) + " failed");
    const auto& failed = static_cast<SweptPlaylistSession&>(swept);
    const Session& s = failed.s;
    const SessionRun& run = failed.run;
    calls += run.calls;
    EXPECT_EQ(Memory().FailedRequests(), failed.failures_before + 1);
    if (run.out_of_memory == 0) {
      // A growing append asked for the exact size after a larger block
      // was refused: the session wrote what a session without a failure writes.
      EXPECT_EQ(s.Observe().save, clean_save) << "a failed request went unreported";
    } else {
      EXPECT_EQ(run.out_of_memory, 1) << "one failed request, one error";
    }

    // Still usable: one more entry is written and fetched whole.
    s.Clear();
    s.PlayLitsInfo(7);
    s.InSave(playlist.last_path.Get(), playlist.last_title.Get());
    const Observed seen = s.Observe();
    EXPECT_EQ(seen.save, "#EXTINF:7,Last \r\nC:\\last.mp3\r\n");
  };
  steps.unloaded = [&](int64_t n) {
    SCOPED_TRACE(n == 0 ? "with memory" : "request " + std::to_string(n) + " failed");
    balance.Expect();
    return !::testing::Test::HasFailure();
  };
  const check::SweptManager manager{[] { return Memory().Requests(); },
                                    [](int64_t nth) { Memory().FailRequest(nth); }};
  const int64_t requests = check::SweepRequests(manager, steps);
  ASSERT_GT(requests, 0);
  Figure("session of " + std::to_string(entries) + " entries: " + std::to_string(requests) +
         " allocation requests, each failed in turn; " + std::to_string(calls) +
         " plug-in calls in all");
}

}  // namespace
}  // namespace jek::stress
