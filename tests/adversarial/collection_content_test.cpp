// SPDX-License-Identifier: MIT
// The content suite's generated playlists (CasePlaylist: the same cases,
// seeds and sizes) as one collection in nested folders, through
// `convert --into` and `adapt --into`, with one worker and with three. Each
// file must come out of the collection as out of plhost's run of that file
// alone, with the same names (IN in the collection's folders, OUT where the
// collection puts it):
//
//   its OUT byte for byte (none when its own run wrote none); its messages
//   that run's, each line after "[IN] ", all of them together; the report
//   counts each file by its own run's exit status, and the collection's
//   exit status is the worst of them; nothing on standard output.
//
// A failure prints the command that runs the test again with its cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/adversarial/adversary.h"
#include "tests/adversarial/playlist_generator.h"

namespace jek::adversary {
namespace {

struct CollectionCommand {
  const char* command;
  bool for_convert;       // as CasePlaylist takes it
  const char* extension;  // of the INs, one that the command takes from a folder
};

// A playlist of the collection: IN and OUT as the collection names them.
struct Member {
  uint64_t seed = 0;
  std::string in, out;
};

// What plhost's run of one file gave.
struct OwnRun {
  uint32_t status = 0;
  std::optional<std::string> out;
  std::vector<std::string> messages;
};

std::vector<Member> Members(const CollectionCommand& command) {
  std::vector<Member> members;
  for (int i = 0; i < Options().cases; ++i) {
    const uint64_t seed = Options().seed + static_cast<uint64_t>(i);
    // Folders one to three deep.
    std::string below = "\\d" + std::to_string(seed % 4);
    if (seed % 3 > 0) below += "\\e" + std::to_string(seed % 5);
    if (seed % 3 > 1) below += "\\f";
    below += "\\case" + std::to_string(seed);
    members.push_back({seed, "in" + below + command.extension, "out" + below + ".m3u"});
  }
  return members;
}

std::filesystem::path PathOf(const Scratch& folder, const std::string& name) {
  return folder.path() / std::filesystem::path(name);
}

int Rank(uint32_t status) { return status > 2 ? 3 : static_cast<int>(status); }

// The collection's standard error: each file's lines (without "[IN] ") by
// IN, and the report's lines. Adds a failure for a file whose lines are
// not together and for a file's line after the report.
std::map<std::string, std::vector<std::string>> Grouped(const std::string& err,
                                                        std::vector<std::string>* report) {
  std::map<std::string, std::vector<std::string>> groups;
  std::string current;
  for (const std::string& line : LinesOf(err)) {
    const std::size_t end = line.find("] ");
    if (!line.starts_with("[") || end == std::string::npos) {
      report->push_back(line);
      continue;
    }
    EXPECT_TRUE(report->empty()) << "a file's line after the report: " << line;
    const std::string in = line.substr(1, end - 1);
    if (in != current) {
      EXPECT_FALSE(groups.contains(in)) << "the lines of " << in << " are not together";
      current = in;
    }
    groups[in].push_back(line.substr(end + 2));
  }
  return groups;
}

void CheckCollection(const CollectionCommand& command) {
  SCOPED_TRACE("replay: " + ReplayCommand("--seed=" + std::to_string(Options().seed) +
                                          " --cases=" + std::to_string(Options().cases) +
                                          " --size=" + std::to_string(Options().size)));
  const Scratch folder;
  const std::vector<Member> members = Members(command);
  std::map<std::string, GeneratedPlaylist> playlists;
  for (const Member& member : members) {
    GeneratedPlaylist playlist = CasePlaylist(member.seed, command.for_convert, Options().size);
    std::filesystem::create_directories(PathOf(folder, member.in).parent_path());
    std::filesystem::create_directories(PathOf(folder, member.out).parent_path());
    folder.Write(member.in, Encode(playlist));
    playlists.emplace(member.in, std::move(playlist));
  }

  // Each file's own run, three at a time, each onto its own OUT.
  std::map<std::string, OwnRun> own;
  constexpr std::size_t kAtOnce = 3;
  for (std::size_t first = 0; first < members.size(); first += kAtOnce) {
    std::vector<std::future<stress::ChildResult>> running;
    for (std::size_t i = first; i < std::min(first + kAtOnce, members.size()); ++i) {
      running.push_back(std::async(std::launch::async, [&, i] {
        return RunPlhost(folder, {command.command, members[i].in, members[i].out});
      }));
    }
    for (std::size_t i = first; i < std::min(first + kAtOnce, members.size()); ++i) {
      const stress::ChildResult r = running[i - first].get();
      ASSERT_FALSE(r.timed_out) << members[i].in << " alone: no answer within the time limit";
      ASSERT_LE(r.exit_code, 2u) << members[i].in << " alone: exit status " << r.exit_code;
      own[members[i].in] = {r.exit_code, folder.Read(members[i].out), LinesOf(r.err)};
    }
  }
  std::filesystem::remove_all(folder.path() / "out");

  uint32_t worst = 0;
  std::size_t by_status[3] = {0, 0, 0};
  for (const auto& [in, run] : own) {
    if (Rank(run.status) > Rank(worst)) worst = run.status;
    ++by_status[run.status];
  }
  const std::string counts = "plhost: " + std::to_string(members.size()) +
                             " files: " + std::to_string(by_status[0]) + " done, " +
                             std::to_string(by_status[1]) + " with lines lost, " +
                             std::to_string(by_status[2]) + " refused; ";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const stress::ChildResult r =
        RunPlhost(folder, {command.command, "--jobs", jobs, "--into", "out", "in"});
    ASSERT_FALSE(r.timed_out) << "no answer within the time limit";
    EXPECT_EQ(r.exit_code, worst);
    EXPECT_EQ(r.out, "") << "standard output";
    std::vector<std::string> report;
    const std::map<std::string, std::vector<std::string>> groups = Grouped(r.err, &report);
    for (const Member& member : members) {
      const OwnRun& alone = own.at(member.in);
      const auto said = groups.find(member.in);
      EXPECT_EQ(said == groups.end() ? std::vector<std::string>() : said->second, alone.messages)
          << member.in << ": the messages, against its own run's\n"
          << playlists.at(member.in).Describe();
      EXPECT_EQ(folder.Read(member.out), alone.out) << member.in << ": OUT, against its own run's\n"
                                                    << playlists.at(member.in).Describe();
    }
    for (const auto& [in, lines] : groups) {
      EXPECT_TRUE(own.contains(in)) << "messages of a file not in the collection: " << in;
    }
    ASSERT_FALSE(report.empty()) << "no report";
    EXPECT_TRUE(report.front().starts_with(counts)) << report.front() << "\nexpected: " << counts;
    std::filesystem::remove_all(folder.path() / "out");
  }
}

TEST(AdversarialContent, CollectionAdaptGivesEachFileWhatItsOwnRunGives) {
  CheckCollection({"adapt", false, ".m3u8"});
}

TEST(AdversarialContent, CollectionConvertGivesEachFileWhatItsOwnRunGives) {
  CheckCollection({"convert", true, ".m3u"});
}

}  // namespace
}  // namespace jek::adversary
