// SPDX-License-Identifier: MIT
// Every memory request of a host's reading session and of its writing
// session failed in turn, each on a freshly loaded plug-in: exactly one call
// raises "EOutOfMemory" and every other goes through (the session's line with
// a bad duration raises its conversion error, unless the failed request
// stopped it first), or, when the plug-in
// made the failed request good with a later one, none raises and the session
// fetched exactly what it fetches with memory; every fetched text is a live
// record, the plug-in reads and writes afterwards, and after unload every
// block it made has gone back.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checker/checks.h"
#include "checker/sweep/failure_sweep.h"
#include "host/plugin_error.h"
#include "host/plugin_exports.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

// The host's records of both sessions, made before any request is failed.
struct SessionTexts {
  HostText ext = CheckContext::Text(".m3u");
  std::vector<HostText> lines;
  std::vector<HostText> paths, titles;
  HostText after_info = CheckContext::Text("#EXTINF:9,After");
  HostText after_path = CheckContext::Text("C:\\after.mp3");
  HostText last_path = CheckContext::Text("C:\\last.mp3\r\n");
  HostText last_title = CheckContext::Text("Last ");

  SessionTexts() {
    for (const char* line :
         {"#EXTM3U", "#EXTINF:215,Artist - Song", "C:\\Music\\song.mp3", "D:\\Other\\untitled.mp3",
          "#EXTINF:1a,Bad Duration", "#EXTINF:-1,Stream", "\\\\server\\live.pls"}) {
      lines.push_back(CheckContext::Text(line));
    }
    for (const char* path :
         {"C:\\Music\\song.mp3\r\n", "D:\\Other\\untitled.mp3\r\n", "\\\\server\\live.pls\r\n"}) {
      paths.push_back(CheckContext::Text(path));
    }
    for (const char* title : {"Artist - Song ", "untitled", "Stream "}) {
      titles.push_back(CheckContext::Text(title));
    }
  }
};

// What one run of a session saw.
struct Run {
  int64_t out_of_memory = 0;
  int64_t conversion_errors = 0;
  std::vector<std::string> other_errors;
  bool fetched_valid = true;
  std::string fetched;  // every text fetched, one after the other
};

class Session {
 public:
  Session(const host::Plugin& plugin, const SessionTexts& t) : plugin_(plugin), t_(t) {}

  // Lines in, each entry fetched and cleared, as a host reads.
  void Read(Run& run) const {
    HostText fetched = CheckContext::Var();
    for (const HostText& line : t_.lines) {
      Attempt(run, [&] { plugin_.Call(&PluginExports::In, 0, line.Get(), t_.ext.Get(), 1, 1); });
      Attempt(run, [&] { plugin_.Call(&PluginExports::Out_1, fetched.Var()); });
      Fetched(run, fetched);
      if (fetched.Get() == nullptr) continue;
      Attempt(run, [&] { plugin_.Call(&PluginExports::Out_2, fetched.Var()); });
      Fetched(run, fetched);
      Attempt(run, [&] { plugin_.Call(&PluginExports::Clear, 0); });
    }
  }

  // Entries out, the text fetched, as a host writes.
  void Write(Run& run) const {
    for (std::size_t i = 0; i < t_.paths.size(); ++i) {
      Attempt(run, [&] {
        plugin_.Call(&PluginExports::PlayLitsInfo, 0, static_cast<int32_t>(i), 0, 0, nullptr);
      });
      Attempt(run, [&] {
        plugin_.Call(&PluginExports::InSave, 0, t_.paths[i].Get(), t_.titles[i].Get(),
                     t_.ext.Get());
      });
    }
    HostText fetched = CheckContext::Var();
    Attempt(run, [&] { plugin_.Call(&PluginExports::OutSave, fetched.Var()); });
    Fetched(run, fetched);
  }

  // Whether the plug-in still reads and writes an entry correctly.
  std::string Usable() const {
    plugin_.Call(&PluginExports::Clear, 0);
    plugin_.Call(&PluginExports::In, 0, t_.after_info.Get(), t_.ext.Get(), 1, 1);
    plugin_.Call(&PluginExports::In, 0, t_.after_path.Get(), t_.ext.Get(), 1, 1);
    HostText path = CheckContext::Var(), title = CheckContext::Var();
    plugin_.Call(&PluginExports::Out_1, path.Var());
    plugin_.Call(&PluginExports::Out_2, title.Var());
    if (path.View() != "C:\\after.mp3" || title.View() != "After " ||
        plugin_.Call(&PluginExports::Time) != 9) {
      return "reads " + ShownLiteral(path.View()) + ", " + ShownLiteral(title.View()) +
             " afterwards";
    }
    plugin_.Call(&PluginExports::Clear, 0);
    plugin_.Call(&PluginExports::PlayLitsInfo, 0, 7, 0, 0, nullptr);
    plugin_.Call(&PluginExports::InSave, 0, t_.last_path.Get(), t_.last_title.Get(), t_.ext.Get());
    HostText saved = CheckContext::Var();
    plugin_.Call(&PluginExports::OutSave, saved.Var());
    if (!saved.View().ends_with("#EXTINF:7,Last \r\nC:\\last.mp3\r\n")) {
      return "writes " + ShownLiteral(saved.View()) + " afterwards";
    }
    return "";
  }

 private:
  static void Attempt(Run& run, const std::function<void()>& call) {
    try {
      call();
    } catch (const host::PluginException& error) {
      if (error.ClassName() == "EOutOfMemory" && error.Message() == "Out of memory") {
        ++run.out_of_memory;
      } else if (error.ClassName() == "EConvertError" &&
                 error.Message() == "'1a' is not a valid integer value") {
        ++run.conversion_errors;
      } else {
        run.other_errors.emplace_back(error.what());
      }
    }
  }
  static void Fetched(Run& run, const HostText& fetched) {
    run.fetched.append(fetched.View()).push_back('\n');
    if (fetched.Get() == nullptr) return;
    if (!CheckMemory::Instance().Owns(host::BlockOf(fetched.Get())) || fetched.RefCount() < 1) {
      run.fetched_valid = false;
    }
  }

  const host::Plugin& plugin_;
  const SessionTexts& t_;
};

// One session on a freshly loaded plug-in, for the sweep: what it fetched
// and raised, and the failed requests counted before it ran.
struct SweptCheckSession : SweptSession {
  SweptCheckSession(const CheckContext& c, const SessionTexts& texts,
                    void (Session::*run_kind)(::jek::check::Run&) const)
      : plugin(c.Load()), session(plugin, texts), kind(run_kind) {}
  void Run() override { (session.*kind)(run); }

  const host::Plugin plugin;  // before the session, which refers to it
  const Session session;
  void (Session::*kind)(::jek::check::Run&) const;
  ::jek::check::Run run;
  const int64_t failed_before = CheckMemory::Instance().FailedRequests();
};

struct SessionKind {
  const char* label;
  void (Session::*run)(Run&) const;
  int64_t conversion_errors;  // with memory
};

}  // namespace

void CheckFailedRequests(CheckContext& c) {
  const SessionTexts texts;
  CheckMemory& memory = CheckMemory::Instance();
  const SweptManager manager{[&] { return memory.Requests(); },
                             [&](int64_t nth) { memory.FailRequest(nth); }};
  const SessionKind kinds[] = {{"reading", &Session::Read, 1}, {"writing", &Session::Write, 0}};
  for (const SessionKind& kind : kinds) {
    const int64_t baseline = memory.LiveBlocks();
    Run clean;
    std::size_t failures_before = 0;
    int64_t requests = 0;  // of the run with memory, once the sweep knows it
    const auto label = [&](int64_t n, int64_t total) {
      if (n == 0) return std::string(kind.label) + " with memory";
      return std::string(kind.label) + ", request " + std::to_string(n) + " of " +
             std::to_string(total) + " failed";
    };
    SweepSteps steps;
    steps.load = [&] { return std::make_unique<SweptCheckSession>(c, texts, kind.run); };
    steps.clean = [&](SweptSession& swept) {
      clean = static_cast<SweptCheckSession&>(swept).run;
      c.ExpectNumber(Rule::E3, clean.out_of_memory, 0,
                     std::string(kind.label) + " with memory: errors");
      for (const std::string& other : clean.other_errors) {
        c.Expect(Rule::E3, false, std::string(kind.label) + " with memory: " + other);
      }
      c.ExpectNumber(Rule::E6, clean.conversion_errors, kind.conversion_errors,
                     std::string(kind.label) + " with memory: conversion errors");
    };
    steps.failed = [&](int64_t n, int64_t total, SweptSession& swept) {
      requests = total;
      const auto& session = static_cast<SweptCheckSession&>(swept);
      const Run& run = session.run;
      const std::string what = label(n, total);
      c.ExpectNumber(Rule::E7, memory.FailedRequests() - session.failed_before, 1,
                     what + ": requests failed");
      if (run.out_of_memory == 0) {
        c.Expect(Rule::E7, run.fetched == clean.fetched,
                 what +
                     ": no \"EOutOfMemory\" error, and the session fetched other texts than "
                     "with memory");
        c.ExpectNumber(Rule::E6, run.conversion_errors, clean.conversion_errors,
                       what + ": conversion errors");
      } else {
        c.ExpectNumber(Rule::E7, run.out_of_memory, 1, what + ": \"EOutOfMemory\" errors");
        c.Expect(Rule::E12,
                 run.conversion_errors == clean.conversion_errors ||
                     run.conversion_errors == clean.conversion_errors - 1,
                 what + ": " + std::to_string(run.conversion_errors) +
                     " conversion errors beside the \"EOutOfMemory\" error");
      }
      for (const std::string& other : run.other_errors)
        c.Expect(Rule::E3, false, what + ": " + other);
      c.Expect(Rule::S2, run.fetched_valid, what + ": a fetched text is no live record");
      const std::string usable = session.session.Usable();
      c.Expect(Rule::E5, usable.empty(), what + ": the plug-in " + usable);
    };
    steps.unloaded = [&](int64_t n) {
      if (n == 0) failures_before = c.Failures().size();
      c.ExpectNumber(Rule::S11, memory.LiveBlocks() - baseline, 0,
                     label(n, requests) + ": blocks left alive after unload");
      return n == 0 || c.Failures().size() == failures_before;
    };
    requests = SweepRequests(manager, steps);
    c.Expect(Rule::M7, requests > 0, std::string(kind.label) + " made no memory request");
  }
}

}  // namespace jek::check
