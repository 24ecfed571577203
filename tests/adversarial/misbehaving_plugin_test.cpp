// SPDX-License-Identifier: MIT
// plhost on a plug-in that misbehaves in one export (misbehaving_plugin.cpp):
// every command that calls that export stops with one line on standard
// error that names it, exit status 2, and leaves no file behind; every
// command that does not call it does what it does with the real plug-in.
// Which commands call which export is not listed here: a command whose run
// differs from the real plug-in's in any way must be one that met the
// fault, and every export must be met by some command.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/plugin_exports.h"
#include "host/windows_api.h"
#include "tests/adversarial/adversary.h"

namespace jek::adversary {
namespace {

struct Command {
  const char* label;
  std::vector<std::string> arguments;  // after --plugin DLL
  std::string input;
};

const std::string kPlaylist =
    "#EXTM3U\r\n#EXTINF:215,Artist - Song\r\nC:\\Music\\song.mp3\r\nD:\\Other\\track.mp3\r\n";

std::vector<Command> Commands() {
  return {
      {"info", {"info"}, ""},
      {"read", {"read", "in.m3u"}, ""},
      {"read --json", {"--json", "read", "in.m3u"}, ""},
      {"convert", {"convert", "in.m3u", "out.m3u"}, ""},
      {"adapt", {"adapt", "theirs.m3u8", "out.m3u"}, ""},
      {"write",
       {"write"},
       "215\tArtist - Song\tC:\\Music\\song.mp3\n-1\ttrack\tD:\\Other\\track.mp3\n"},
  };
}

// The folder a command runs in: the plug-in under `dll_name`, the real one
// beside it, and the inputs.
void Furnish(const Scratch& folder, const std::string& dll_name) {
  const auto copy = [&](const char* from, const std::string& to) {
    if (!CopyFileA(stress::WindowsPath(from).c_str(), (folder.path() / to).string().c_str(),
                   FALSE)) {
      throw std::runtime_error(std::string("cannot copy ") + from);
    }
  };
  copy(JEK_PLUGIN_DLL, "JEK_PL_M3U.dll");
  copy(JEK_MISBEHAVING_DLL, dll_name);
  folder.Write("in.m3u", kPlaylist);
  folder.Write("theirs.m3u8", "#EXTM3U\n#EXTINF:5,Five\nMusic/five.mp3\nfile:///C:/six.mp3\n");
}

struct Outcome {
  stress::ChildResult result;
  std::map<std::string, std::string> files;
};

Outcome RunWith(const std::string& dll_name, const Command& command) {
  const Scratch folder;
  Furnish(folder, dll_name);
  std::vector<std::string> arguments = {"--plugin", dll_name};
  arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
  Outcome outcome;
  outcome.result = RunPlhost(folder, arguments, command.input);
  // info names the plug-in's file; runs are compared without it.
  for (std::string* text : {&outcome.result.out, &outcome.result.err}) {
    for (std::size_t at = text->find(dll_name); at != std::string::npos;
         at = text->find(dll_name, at)) {
      text->replace(at, dll_name.size(), "PLUGIN");
    }
  }
  outcome.files = folder.Files();
  outcome.files.erase(dll_name);
  return outcome;
}

// Every command run with the plug-in `dll_name`, three at a time.
std::vector<Outcome> RunAll(const std::string& dll_name, const std::vector<Command>& commands) {
  constexpr std::size_t kAtOnce = 3;
  std::vector<Outcome> outcomes;
  for (std::size_t first = 0; first < commands.size(); first += kAtOnce) {
    std::vector<std::future<Outcome>> running;
    for (std::size_t c = first; c < std::min(first + kAtOnce, commands.size()); ++c) {
      running.push_back(
          std::async(std::launch::async, [&, c] { return RunWith(dll_name, commands[c]); }));
    }
    for (std::future<Outcome>& outcome : running) outcomes.push_back(outcome.get());
  }
  return outcomes;
}

struct Misbehaviour {
  std::string export_name;  // without JEK_PL_
  const char* way;
};

// Every export with every way it can misbehave: those with out texts in
// five, the others in three; JEK_PL_In also as a __cdecl function.
std::vector<Misbehaviour> AllMisbehaviours() {
  std::vector<Misbehaviour> all;
  for (const host::ExportSlot& slot : host::kExportTable) {
    const std::string name = std::string(slot.name).substr(7);
    const bool hands_out_texts = name == "DllInfo" || name == "OutSave" || name == "Ext" ||
                                 name == "About" || name == "ExtInfo" || name == "Info" ||
                                 name == "Out_1" || name == "Out_2";
    for (const char* way : {"raise", "object", "fault", "text", "long"}) {
      if (hands_out_texts || (std::string(way) != "text" && std::string(way) != "long")) {
        all.push_back({name, way});
      }
    }
    if (name == "In") all.push_back({name, "cdecl"});
  }
  return all;
}

TEST(MisbehavingPlugin, EveryCommandThatMeetsTheFaultStopsWithOneLineNamingTheExport) {
  const std::vector<Command> commands = Commands();
  const std::vector<Outcome> baseline = RunAll("misbehaving-none-none.dll", commands);
  for (std::size_t c = 0; c < commands.size(); ++c) {
    ASSERT_EQ(baseline[c].result.exit_code, 0u)
        << commands[c].label << " with a plug-in that keeps to the rules:\n"
        << baseline[c].result.err;
  }
  // The ./test run tries one way of each export, taken in turn by the seed;
  // the long run (--every-way) tries every way. A failure of way w runs
  // again with --seed=w, which takes way w of each export.
  std::map<std::string, std::vector<const char*>> ways;
  for (const Misbehaviour& m : AllMisbehaviours()) ways[m.export_name].push_back(m.way);
  std::map<std::string, int> met;  // export: commands that met its fault
  for (const auto& [export_name, its_ways] : ways) {
    met[export_name] = 0;
    for (std::size_t w = 0; w < its_ways.size(); ++w) {
      if (!Options().every_way && w != Options().seed % its_ways.size()) continue;
      const std::string dll = "misbehaving-" + export_name + "-" + its_ways[w] + ".dll";
      const std::vector<Outcome> outcomes = RunAll(dll, commands);
      for (std::size_t c = 0; c < commands.size(); ++c) {
        SCOPED_TRACE(dll + ", " + commands[c].label +
                     "; replay: " + ReplayCommand("--seed=" + std::to_string(w)));
        const stress::ChildResult& r = outcomes[c].result;
        ASSERT_FALSE(r.timed_out);
        const stress::ChildResult& b = baseline[c].result;
        if (r.exit_code == b.exit_code && r.out == b.out && r.err == b.err &&
            outcomes[c].files == baseline[c].files) {
          continue;  // the command does not call the export
        }
        ++met[export_name];
        EXPECT_EQ(r.exit_code, 2u) << r.err;
        const std::vector<std::string> lines = LinesOf(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_TRUE(lines[0].starts_with("plhost: JEK_PL_" + export_name + " ")) << lines[0];
        // Nothing written in the folder, nothing left behind.
        std::map<std::string, std::string> files = outcomes[c].files;
        EXPECT_EQ(files.erase("out.m3u"), 0u) << "OUT written by a run that failed";
        EXPECT_EQ(files.size(), 3u) << "a file left behind";
      }
    }
  }
  for (const auto& [name, commands_met] : met) {
    EXPECT_GT(commands_met, 0) << "no command called JEK_PL_" << name;
  }
}

}  // namespace
}  // namespace jek::adversary
