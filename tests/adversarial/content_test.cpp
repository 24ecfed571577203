// SPDX-License-Identifier: MIT
// plhost adapt and convert on generated playlists (playlist_generator.h),
// each run checked against one invariant:
//
//   every local media line of IN is an entry of OUT, read back through the
//   plug-in, with the path, title and duration adapt promises for it, or it
//   is reported as IN:LINE: and the exit status is 1 (2 when nothing came
//   through, and then there is no OUT); OUT holds no entry that IN did not
//   have and no control character but its CR LF line breaks; an #EXTINF:
//   line whose title or duration no entry carries is reported; every
//   message is true (a report names a line that was left out or lost, the
//   tally counts what the lines were); no crash, no hang.
//
// convert keeps the same invariant for the entries that the plug-in itself
// reads from IN. A failure prints the command that runs its case alone, and
// the playlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/playlist_loops.h"
#include "host/plugin.h"
#include "tests/adversarial/adversary.h"
#include "tests/adversarial/playlist_generator.h"
#include "util/text_codes.h"

namespace jek::adversary {
namespace {

// The command that runs one case alone, for a failure message.
std::string ReplayCase(uint64_t seed) {
  return "replay: " + ReplayCommand("--seed=" + std::to_string(seed) +
                                    " --cases=1 --size=" + std::to_string(Options().size));
}

// The entries the plug-in reads from `lines` (ANSI), loaded afresh so that
// no earlier playlist's counters are left in it; `raised` gets the lines
// that raised.
std::vector<host::Entry> ReadThroughPlugin(const std::vector<std::string>& lines,
                                           std::set<int64_t>* raised = nullptr) {
  const host::Plugin plugin(util::Utf8ToWide(stress::WindowsPath(JEK_PLUGIN_DLL)), SharedManager());
  std::vector<std::string_view> views(lines.begin(), lines.end());
  return host::ReadEntries(plugin, views, ".m3u", host::ReadFlags{1, 1},
                           [&](int64_t line, const std::string&) {
                             if (raised != nullptr) raised->insert(line);
                           });
}

std::string Ansi(const std::string& utf8) {
  bool replaced = false;
  return util::WideToAnsiReplacing(util::Utf8ToWide(utf8), &replaced);
}

// OUT's lines: each must end in CR LF, and none holds another control
// character. Adds a failure for each that does not.
std::vector<std::string> OutLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "OUT ends without CR LF";
      break;
    }
    lines.push_back(out.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) {
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "a control character in OUT's line " << line;
    }
  }
  return lines;
}

// The report lines of standard error ("in.m3u8:12: ...") by line number;
// plhost's own notes ("plhost: ...") in `notes`. Adds a failure for any
// other line.
std::map<int64_t, std::string> Reports(const std::string& err, const std::string& file,
                                       std::vector<std::string>* notes) {
  std::map<int64_t, std::string> reports;
  for (const std::string& line : LinesOf(err)) {
    if (line.starts_with("plhost: ")) {
      notes->push_back(line);
      continue;
    }
    int64_t number = 0;
    const std::string prefix = file + ":";
    const char* first = line.data() + prefix.size();
    const auto [end, error] = std::from_chars(first, line.data() + line.size(), number);
    if (!line.starts_with(prefix) || error != std::errc() || *end != ':') {
      ADD_FAILURE() << "standard error holds a line that is neither a report nor a note: " << line;
      continue;
    }
    reports[number] += line + "\n";
  }
  return reports;
}

// What the lines of a generated playlist must give.
struct Expected {
  struct Entry {
    int64_t line = 0;
    std::string path;  // ANSI
    Fate fate = Fate::kEntry;
    std::optional<std::string> title;  // ANSI, with the marking space; none: not checked
    int32_t duration = -1;
    bool duration_known = false;
    bool derived_with_duration = false;  // a title derived, with an #EXTINF: line
  };
  std::vector<Entry> media;       // the local media lines in order
  std::set<int64_t> must_report;  // #EXTINF: lines that must be reported
  std::set<int64_t> may_report;   // lines that may be reported
  std::set<int64_t> dropped;      // network URLs and '#' lines, reported but no failure
  int network_urls = 0;
};

// Gives `entry`, of a media line with `fate`, what the #EXTINF: line `info`
// (line `info_number`) before it held; a bad title of it must be reported
// when the entry comes through, and may be otherwise.
void TakeInfo(const GeneratedLine& info, int64_t info_number, Fate fate, Expected::Entry& entry,
              Expected& expected) {
  if (info.title && !info.title_bad) {
    const std::string title = Ansi(*info.title);
    entry.title = title.ends_with(' ') ? title : title + " ";
  } else {
    entry.derived_with_duration = info.duration != -1;
  }
  // A path-only entry reads back with -1, or 0 as the first after load.
  entry.duration = info.duration;
  entry.duration_known = entry.title.has_value() || info.duration != -1;
  if (info.title_bad) {
    (fate == Fate::kEntry ? expected.must_report : expected.may_report).insert(info_number);
  }
}

Expected ExpectedOf(const GeneratedPlaylist& playlist) {
  Expected expected;
  constexpr auto kNone = static_cast<std::size_t>(-1);
  std::size_t pending = kNone;  // the #EXTINF: line waiting for a media line, or kNone
  const auto lose = [&](std::size_t at) {
    if (playlist.lines[at].holds_info) expected.must_report.insert(static_cast<int64_t>(at) + 1);
  };
  for (std::size_t i = 0; i < playlist.lines.size(); ++i) {
    const GeneratedLine& line = playlist.lines[i];
    const auto number = static_cast<int64_t>(i) + 1;
    if (line.kind == LineKind::kOther && line.text != "#EXTM3U") expected.dropped.insert(number);
    if (line.kind == LineKind::kInfo) {
      if (pending != kNone) lose(pending);
      pending = i;
    } else if (line.kind == LineKind::kUrl) {
      pending = kNone;
      ++expected.network_urls;
      expected.dropped.insert(number);
    } else if (line.kind == LineKind::kMedia) {
      Expected::Entry entry;
      entry.line = number;
      entry.path = Ansi(line.path);
      entry.fate = line.fate;
      if (line.fate != Fate::kEntry) expected.may_report.insert(number);
      if (pending != kNone) {
        TakeInfo(playlist.lines[pending], static_cast<int64_t>(pending) + 1, line.fate, entry,
                 expected);
        pending = kNone;
      }
      expected.media.push_back(entry);
    }
  }
  if (pending != kNone) lose(pending);
  return expected;
}

// One generated case run through plhost: its playlist and seed, what plhost
// did, and OUT as it was left (none when it was not written).
struct CaseRun {
  GeneratedPlaylist playlist;
  uint64_t seed = 0;
  stress::ChildResult result;
  std::optional<std::string> out;
};

// The playlist of `seed` (CasePlaylist, `for_convert` as it takes it)
// written to `in`, and `command in out.m3u` run on it.
CaseRun RunCase(uint64_t seed, bool for_convert, const char* command, const char* in) {
  CaseRun run;
  run.seed = seed;
  run.playlist = CasePlaylist(seed, for_convert, Options().size);
  const Scratch folder;
  folder.Write(in, Encode(run.playlist));
  run.result = RunPlhost(folder, {command, in, "out.m3u"});
  run.out = folder.Read("out.m3u");
  return run;
}

CaseRun RunAdapt(uint64_t seed) { return RunCase(seed, false, "adapt", "in.m3u8"); }

// The entry that the media line `media` gave, read back from OUT.
void ExpectEntryOf(const Expected::Entry& media, const host::Entry& entry) {
  EXPECT_EQ(entry.path, media.path) << "the entry of line " << media.line;
  if (media.title) {
    EXPECT_EQ(entry.title, *media.title) << "the title of line " << media.line;
  }
  if (media.duration_known) {
    EXPECT_EQ(entry.duration, media.duration) << "the duration of line " << media.line;
  }
  if (media.derived_with_duration) {
    EXPECT_TRUE(entry.title.ends_with(' ') &&
                entry.title.find_first_not_of(' ') != std::string::npos)
        << "line " << media.line << " has no derived title: '" << entry.title << "'";
  }
}

// Every report is true, every loss reported.
void ExpectReportsTrueAndLossesReported(const std::map<int64_t, std::string>& reports,
                                        const Expected& expected) {
  for (const auto& report : reports) {
    const int64_t line = report.first;
    const bool media = std::any_of(expected.media.begin(), expected.media.end(),
                                   [&](const Expected::Entry& e) { return e.line == line; });
    EXPECT_TRUE(media || expected.must_report.contains(line) ||
                expected.may_report.contains(line) || expected.dropped.contains(line))
        << "a report of a line that lost nothing: " << report.second;
  }
  for (const int64_t line : expected.must_report) {
    EXPECT_TRUE(reports.contains(line)) << "the #EXTINF: line " << line << " lost silently";
  }
  for (const int64_t line : expected.dropped) {
    EXPECT_TRUE(reports.contains(line)) << "line " << line << " dropped silently";
  }
}

void CheckAdapt(const CaseRun& run) {
  SCOPED_TRACE(ReplayCase(run.seed) + "\n" + run.playlist.Describe() + "standard error:\n" +
               run.result.err);
  const stress::ChildResult& r = run.result;
  ASSERT_FALSE(r.timed_out) << "no answer within the time limit";
  ASSERT_LE(r.exit_code, 2u) << "plhost ended with status " << r.exit_code;
  std::vector<std::string> notes;
  const std::map<int64_t, std::string> reports = Reports(r.err, "in.m3u8", &notes);
  const Expected expected = ExpectedOf(run.playlist);

  std::vector<host::Entry> entries;
  if (r.exit_code == 2) {
    EXPECT_FALSE(run.out.has_value()) << "OUT written by a run with exit status 2";
  } else {
    ASSERT_TRUE(run.out.has_value()) << "no OUT, exit status " << r.exit_code;
    const std::vector<std::string> lines = OutLines(*run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "#EXTM3U");
    std::set<int64_t> raised;
    entries = ReadThroughPlugin(lines, &raised);
    EXPECT_TRUE(raised.empty()) << "a line of OUT raised in the plug-in";
  }

  // Each media line: its entry, in order, or its report.
  std::size_t next = 0;
  for (const Expected::Entry& media : expected.media) {
    const bool reported = reports.contains(media.line);
    if (media.fate == Fate::kReported) {
      EXPECT_TRUE(reported) << "line " << media.line << " not reported";
    }
    if (media.fate == Fate::kEntry) {
      EXPECT_FALSE(reported) << "line " << media.line << " reported";
    }
    if (reported) continue;
    ASSERT_LT(next, entries.size()) << "line " << media.line << " is neither an entry nor reported";
    ExpectEntryOf(media, entries[next++]);
  }
  EXPECT_EQ(next, entries.size()) << "OUT holds entries that IN did not have";
  ExpectReportsTrueAndLossesReported(reports, expected);
  // Reports of lines that are no failure: network URLs and '#' lines.
  std::map<int64_t, std::string> failures = reports;
  for (const int64_t line : expected.dropped) failures.erase(line);

  // The exit status and the tally say what happened; "written" only of an
  // OUT that was.
  const uint32_t status = entries.empty() ? 2 : failures.empty() ? 0 : 1;
  EXPECT_EQ(r.exit_code, status);
  const std::string tally =
      "plhost: in.m3u8: " + std::to_string(expected.media.size()) +
      (expected.media.size() == 1 ? " local media line, " : " local media lines, ") +
      std::to_string(entries.size()) + (entries.size() == 1 ? " entry" : " entries");
  const std::string written = "plhost: " + std::to_string(entries.size()) +
                              (entries.size() == 1 ? " entry" : " entries") +
                              " written to 'out.m3u'";
  EXPECT_EQ(std::count(notes.begin(), notes.end(), written), run.out.has_value() ? 1 : 0)
      << "expected once when OUT was written: " << written;
  const auto said = std::find_if(notes.begin(), notes.end(), [&](const std::string& note) {
    return note.starts_with("plhost: in.m3u8: ") &&
           note.find(" local media line") != std::string::npos;
  });
  ASSERT_NE(said, notes.end()) << "no tally";
  EXPECT_TRUE(said->starts_with(tally)) << *said << "\nexpected: " << tally;
  if (!failures.empty()) {
    std::size_t report_lines = 0;
    for (const auto& [line, text] : failures) report_lines += LinesOf(text).size();
    const std::string left =
        std::to_string(report_lines) + (report_lines == 1 ? " line left out" : " lines left out");
    EXPECT_NE(said->find(left), std::string::npos) << *said << "\nexpected: " << left;
  }
}

// Runs `run(seed)` for each generated case, three at a time, and `check` on
// each result in the order of the cases; stops at a fatal failure.
template <class Run, class Check>
void ForEachCase(Run run, Check check) {
  constexpr std::size_t kAtOnce = 3;
  const auto cases = static_cast<uint64_t>(Options().cases);
  for (uint64_t first = 0; first < cases; first += kAtOnce) {
    std::vector<std::future<decltype(run(uint64_t{}))>> running;
    for (uint64_t i = first; i < std::min(first + kAtOnce, cases); ++i) {
      running.push_back(std::async(std::launch::async, run, Options().seed + i));
    }
    for (auto& result : running) check(result.get());
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(AdversarialContent, AdaptWritesEveryLocalMediaLineOrReportsIt) {
  ForEachCase(RunAdapt, CheckAdapt);
}

CaseRun RunConvert(uint64_t seed) { return RunCase(seed, true, "convert", "in.m3u"); }

bool SameEntry(const host::Entry& a, const host::Entry& b) {
  return a.path == b.path && a.title == b.title && a.duration == b.duration;
}

// Adds the control characters of `line` to `controls`.
void AddControls(const std::string& line, std::set<unsigned char>& controls) {
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) controls.insert(c);
  }
}

// The CR LF lines of `out` into `lines`; each line holds only control
// characters of `in_controls`, those IN had.
void SplitOut(const std::string& out, const std::set<unsigned char>& in_controls,
              std::vector<std::string>& lines) {
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "OUT ends without CR LF";
    lines.push_back(out.substr(start, end - start));
    for (const char c : lines.back()) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        EXPECT_TRUE(in_controls.contains(static_cast<unsigned char>(c)))
            << "a control character in OUT that IN did not have: " << lines.back();
      }
    }
    start = end + 2;
  }
}

// Whether line `number` of IN, as the plug-in reads it, holds the marker.
bool Marked(const std::vector<std::string>& in_lines, int64_t number) {
  return in_lines[static_cast<std::size_t>(number) - 1].find("#EXTINF:") != std::string::npos;
}

// A '#' line that the plug-in does not read as an #EXTINF: line (no marker
// in capitals) never reaches OUT: it is reported.
void ExpectCommentLinesReported(const GeneratedPlaylist& playlist,
                                const std::vector<std::string>& in_lines,
                                const std::map<int64_t, std::string>& reports) {
  for (std::size_t i = 0; i < playlist.lines.size(); ++i) {
    const GeneratedLine& line = playlist.lines[i];
    const auto number = static_cast<int64_t>(i) + 1;
    if (line.kind == LineKind::kOther && line.text != "#EXTM3U" && !Marked(in_lines, number)) {
      EXPECT_TRUE(reports.contains(number)) << "line " << number << " lost without a word";
    }
  }
}

// A report of an #EXTINF: line is false when the next entry has its title
// and duration (no other marked line between) and came through the same.
void ExpectNoReportOfACarriedTitle(const GeneratedPlaylist& playlist,
                                   const std::vector<std::string>& in_lines,
                                   const std::map<int64_t, std::string>& reports,
                                   const std::vector<host::Entry>& read,
                                   const std::vector<host::Entry>& written) {
  for (const auto& [number, text] : reports) {
    const GeneratedLine& line = playlist.lines[static_cast<std::size_t>(number) - 1];
    if (line.kind != LineKind::kInfo || !line.title || line.title_bad) continue;
    const int64_t at = number;  // clang 14 lets no lambda capture a structured binding
    const auto next_entry =
        std::find_if(read.begin(), read.end(), [at](const host::Entry& e) { return e.line > at; });
    if (next_entry == read.end()) continue;
    bool between = false;
    for (int64_t k = number + 1; k < next_entry->line; ++k)
      between = between || Marked(in_lines, k);
    const std::string title = in_lines[static_cast<std::size_t>(number) - 1].starts_with("#EXTINF:")
                                  ? Ansi(*line.title)
                                  : std::string();
    const bool carried = !between && !title.empty() &&
                         next_entry->title == (title.ends_with(' ') ? title : title + " ") &&
                         next_entry->duration == line.duration &&
                         std::any_of(written.begin(), written.end(), [&](const host::Entry& w) {
                           return SameEntry(w, *next_entry);
                         });
    EXPECT_FALSE(carried) << "a report of line " << number << ", whose title the entry of line "
                          << next_entry->line << " carries: " << text;
  }
}

void CheckConvert(const CaseRun& run) {
  SCOPED_TRACE(ReplayCase(run.seed) + "\n" + run.playlist.Describe() + "standard error:\n" +
               run.result.err);
  const stress::ChildResult& r = run.result;
  ASSERT_FALSE(r.timed_out) << "no answer within the time limit";
  ASSERT_LE(r.exit_code, 2u) << "plhost ended with status " << r.exit_code;
  std::vector<std::string> notes;
  const std::map<int64_t, std::string> reports = Reports(r.err, "in.m3u", &notes);
  // What the plug-in itself reads from IN: a file without a byte order mark
  // is ANSI to convert, whatever its bytes.
  std::vector<std::string> in_lines;
  std::set<unsigned char> in_controls;
  for (const GeneratedLine& line : run.playlist.lines) {
    in_lines.push_back(run.playlist.encoding == Encoding::kUtf8 ? line.text : Ansi(line.text));
    AddControls(in_lines.back(), in_controls);
  }
  const std::vector<host::Entry> read = ReadThroughPlugin(in_lines);
  if (read.empty()) {
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_FALSE(run.out.has_value()) << "OUT written without an entry";
    return;
  }
  ASSERT_TRUE(run.out.has_value()) << "no OUT, exit status " << r.exit_code;
  std::vector<std::string> out_lines;
  ASSERT_NO_FATAL_FAILURE(SplitOut(*run.out, in_controls, out_lines));
  const std::vector<host::Entry> written = ReadThroughPlugin(out_lines);
  // Each entry of IN comes back the same, or a line that made it is reported.
  std::size_t next = 0;
  int64_t after = 0;  // the line after which the entry's lines begin
  for (const host::Entry& entry : read) {
    const auto reported = reports.lower_bound(after + 1);
    const bool told = reported != reports.end() && reported->first <= entry.line;
    if (next < written.size() && written[next].path == entry.path) {
      if (!SameEntry(written[next], entry)) {
        EXPECT_TRUE(told) << "the entry of line " << entry.line << " changed without a word: '"
                          << written[next].title << "' " << written[next].duration << " for '"
                          << entry.title << "' " << entry.duration;
      } else if (!told) {
        const GeneratedLine& line = run.playlist.lines[static_cast<std::size_t>(entry.line) - 1];
        EXPECT_FALSE(reports.contains(entry.line) && line.kind == LineKind::kMedia)
            << "a report of line " << entry.line << ", which came through";
      }
      ++next;
    } else {
      EXPECT_TRUE(told) << "the entry of line " << entry.line << " lost without a word";
    }
    after = entry.line;
  }
  EXPECT_EQ(next, written.size()) << "OUT holds entries that IN did not have";
  EXPECT_EQ(r.exit_code, reports.empty() ? 0u : 1u);

  ExpectCommentLinesReported(run.playlist, in_lines, reports);
  ExpectNoReportOfACarriedTitle(run.playlist, in_lines, reports, read, written);
}

TEST(AdversarialContent, ConvertWritesEveryEntryOrReportsIt) {
  ForEachCase(RunConvert, CheckConvert);
}

}  // namespace
}  // namespace jek::adversary
