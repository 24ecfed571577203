// SPDX-License-Identifier: MIT
// How plhost reads the #EXTINF: lines of other players, rewrites their media
// lines for adapt, and tells what a conversion loses, line by line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/plhost/adapt.h"
#include "tools/plhost/adapt_report.h"
#include "tools/plhost/conversion_audit.h"
#include "tools/plhost/info_line.h"
#include "tools/plhost/line_tally.h"

namespace jek::plhost {
namespace {

// The marker is found in either letter case and also behind other text, and the first comma
// outside quotes ends the attributes. In the third case the comma inside "a,b" is passed over and
// the one after "x" splits the line, so the later comma stays in the title.
TEST(InfoLineTest, OtherPlayersInfoLinesAreReadLeniently) {
  struct Case {
    const char* line;
    // False when the marker is not in capitals; the line is parsed all the same, and only this
    // flag tells the two apart.
    bool exact_marker;
    const char* duration;
    const char* attributes;
    // Empty optional and empty string differ: "#EXTINF:12" has no comma and so no title, while
    // "#EXTINF:12.5," has a title of no characters.
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {"#EXTINF:215,Artist - Song", true, "215", "", "Artist - Song"},
      {"#extinf:215,Lower", false, "215", "", "Lower"},
      {"  #EXTINF: -1 tvg-id=\"a,b\" group-title=\"x\",Title, with comma", true, "-1",
       "tvg-id=\"a,b\" group-title=\"x\"", "Title, with comma"},
      {"#EXTINF:12.5,", true, "12.5", "", ""},
      {"#EXTINF:12", true, "12", "", std::nullopt},
      {"Note, #EXTINF:3,x", true, "3", "", "x"},
      // A quote that never closes takes no title with it.
      {"#EXTINF:-1 tvg-name=\"x,Title", true, "-1", "tvg-name=\"x", "Title"},
  };
  for (const Case& c : cases) {
    const std::optional<InfoLine> info = ParseInfoLine(c.line);
    // Has to stop the test here, since the lines below dereference the optional.
    ASSERT_TRUE(info.has_value()) << c.line;
    EXPECT_EQ(info->exact_marker, c.exact_marker) << c.line;
    EXPECT_EQ(info->duration, c.duration) << c.line;
    EXPECT_EQ(info->attributes, c.attributes) << c.line;
    // Rebuilt as the type of the expected value, with an absent title kept absent instead of
    // turning into an empty one.
    const std::optional<std::string> title =
        info->title ? std::optional<std::string>(*info->title) : std::nullopt;
    EXPECT_EQ(title, c.title) << c.line;
  }
  // Without the colon the text is no marker, and a plain path is no info line either.
  EXPECT_FALSE(ParseInfoLine("#EXTINF215,no colon").has_value());
  EXPECT_FALSE(ParseInfoLine("C:\\Music\\a.mp3").has_value());
}

// A half rounds up: 12.5 gives 13 and 12.49 gives 12. The range is judged after rounding, so
// 2147483647 is taken but 2147483647.5 is not, as it would become 2147483648, one more than
// int32_t holds. Text without a digit, or with an exponent, gives no value.
TEST(InfoLineTest, DurationsAreWholeSecondsRounded) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"215", 215},
      {"-1", -1},
      {"+7", 7},
      {"12.5", 13},
      {"12.49", 12},
      {".6", 1},
      {"2147483647", 2147483647},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1e3", std::nullopt},
      {"2147483648", std::nullopt},
      {"2147483647.5", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(DurationSeconds(text), seconds) << text;
}

// A host other than localhost becomes the start of a share path, and the slash before a drive
// letter goes while the one before /home stays. FileUrlPath leaves forward slashes as they are;
// they become backslashes only in LineAdapter's entries. Anything that is not a file URL gives
// nullopt.
TEST(AdaptTest, UrlsAreToldApartAndFileUrlsDecoded) {
  EXPECT_TRUE(IsNetworkUrl("http://radio.example/live"));
  EXPECT_TRUE(IsNetworkUrl("rtsp+tcp://host/x"));
  EXPECT_FALSE(IsNetworkUrl("file:///C:/a.mp3"));
  EXPECT_FALSE(IsNetworkUrl("C://a.mp3"));  // a drive, not a scheme
  EXPECT_FALSE(IsNetworkUrl("/home/u/a.mp3"));
  const std::pair<const char*, std::optional<std::string>> urls[] = {
      {"file:///C:/Music/a%20b.mp3", "C:/Music/a b.mp3"},
      {"FILE:///home/u/caf%C3%A9.ogg", "/home/u/caf\xC3\xA9.ogg"},
      {"file://localhost/home/u/x.mp3", "/home/u/x.mp3"},
      {"file://nas/share/x.flac", "//nas/share/x.flac"},
      {"file:/home/u/x.mp3", "/home/u/x.mp3"},
      {"file:///a%2", "/a%2"},  // half an escape stays as it is
      {"C:\\a.mp3", std::nullopt},
  };
  for (const auto& [url, path] : urls) EXPECT_EQ(FileUrlPath(url), path) << url;
}

// File URLs as players wrote them before RFC 8089: the drive as "C|", the
// drive where the host stands, escapes of code page bytes rather than of
// UTF-8 (the tests' ANSI code page is 1252).
TEST(AdaptTest, LegacyFileUrlsNameTheirDrivesAndCodePageBytes) {
  const std::pair<const char*, std::string> urls[] = {
      {"file:///C|/Music/b.mp3", "C:/Music/b.mp3"},
      {"file:///c%7C/Music/b.mp3", "c:/Music/b.mp3"},
      {"file://localhost/D|/x.mp3", "D:/x.mp3"},
      {"file:/C|/x.mp3", "C:/x.mp3"},
      {"file://C:/Music/a.mp3", "C:/Music/a.mp3"},
      {"file://C|/Music/a.mp3", "C:/Music/a.mp3"},
      {"file://C:", "C:"},
      {"file:///C:/M%FCsic/a.mp3", "C:/M\xC3\xBCsic/a.mp3"},
      {"file:///C:/caf%E9%C3%A9.mp3", "C:/caf\xC3\xA9\xC3\xA9.mp3"},  // one of each
      {"file:///C:/%80.mp3", "C:/\xE2\x82\xAC.mp3"},                  // 0x80 is the euro sign
      // A host that only looks like a drive stays a host.
      {"file://c:8080/share/x.mp3", "//c:8080/share/x.mp3"},
      {"file://cd/share/x.mp3", "//cd/share/x.mp3"},
  };
  for (const auto& [url, path] : urls) EXPECT_EQ(FileUrlPath(url), path) << url;
  const std::pair<const char*, const char*> lines[] = {
      {"file:///C|/Music/b.mp3", "C:\\Music\\b.mp3"},
      {"file://C:/Music/a.mp3", "C:\\Music\\a.mp3"},
      {"file:///C:/M%FCsic/a.mp3", "C:\\M\xC3\xBCsic\\a.mp3"},
      // An escaped backslash is the separator of the Windows path it came from.
      {"file:///C:%5CMusic%5Ca.mp3", "C:\\Music\\a.mp3"},
  };
  for (const auto& [line, path] : lines) {
    LineAdapter adapter;
    const AdaptStep step = adapter.Feed(1, line);
    ASSERT_EQ(step.kind, AdaptStep::Kind::kEntry) << line << ": " << step.reason;
    EXPECT_EQ(step.entry.path, path) << line;
  }
}

// An escaped slash is a slash inside a name, which a Windows path cannot
// hold; made a separator it would name another file.
TEST(AdaptTest, AnEscapedSlashInAFileUrlIsLeftOut) {
  for (const char* line :
       {"file:///C:/AC%2FDC/a.mp3", "file:///C:/a%2fb.mp3", "file://server/share%2Fx/a.mp3"}) {
    LineAdapter adapter;
    const AdaptStep step = adapter.Feed(1, line);
    EXPECT_EQ(step.kind, AdaptStep::Kind::kLeftOut) << line;
    EXPECT_NE(step.reason.find("puts a slash inside a name"), std::string::npos)
        << line << ": " << step.reason;
  }
  // In a query it names nothing of the path; outside a file URL it is a
  // name's own characters.
  for (const auto& [line, path] :
       {std::pair<const char*, const char*>{"file:///C:/a.mp3?x=%2F", "C:\\a.mp3"},
        std::pair<const char*, const char*>{"C:\\AC%2FDC.mp3", "C:\\AC%2FDC.mp3"}}) {
    LineAdapter adapter;
    const AdaptStep step = adapter.Feed(1, line);
    ASSERT_EQ(step.kind, AdaptStep::Kind::kEntry) << line << ": " << step.reason;
    EXPECT_EQ(step.entry.path, path) << line;
  }
}

// A relative path written without any backslash gets ".\" in front, so song.mp3 changes but
// Music\song.mp3 does not. After a bare drive the dot goes behind the colon, C:song.mp3 to
// C:.\song.mp3, which keeps it relative to that drive's current directory. Spaces and tabs around
// the line are trimmed, and file URLs are decoded first.
TEST(AdaptTest, MediaLinesBecomePathsThePluginTakes) {
  const std::pair<const char*, const char*> cases[] = {
      {"song.mp3", ".\\song.mp3"},
      {"Music/Folder/song", ".\\Music\\Folder\\song"},
      {"Music\\song.mp3", "Music\\song.mp3"},
      {"..\\Up\\a.mp3", "..\\Up\\a.mp3"},
      {"/home/u/a.mp3", "\\home\\u\\a.mp3"},
      {"C:/Music/a.mp3", "C:\\Music\\a.mp3"},
      {"C:song.mp3", "C:.\\song.mp3"},
      {"//server/share/a.mp3", "\\\\server\\share\\a.mp3"},
      {" \tC:\\x\\a.mp3 ", "C:\\x\\a.mp3"},
      {"file:///D:/a%23b.mp3", "D:\\a#b.mp3"},
  };
  for (const auto& [line, path] : cases) {
    // A new adapter for each case, because a waiting info line and the tally carry over from one
    // Feed to the next.
    LineAdapter adapter;
    const AdaptStep step = adapter.Feed(1, line);
    ASSERT_EQ(step.kind, AdaptStep::Kind::kEntry) << line;
    EXPECT_EQ(step.entry.path, path) << line;
  }
}

TEST(AdaptTest, InfoLinesGoToTheNextMediaLineAndTheTallyCountsEachKind) {
  LineAdapter adapter;
  const std::vector<std::string> lines = {
      "#EXTM3U x-tvg-url=\"http://epg\"",  // 1 a header with attributes: dropped
      "#EXTINF:-1 tvg-id=\"a\",Radio",     // 2
      "http://radio.example/live",         // 3 takes the title with it
      "#EXTINF:245.5,Song",                // 4
      "#EXTVLCOPT:x=1",                    // 5 dropped
      "",                                  // 6
      "song.mp3",                          // 7 Song, 246
      "next.mp3",                          // 8 no title
      "#EXTINF:xx,Bad",                    // 9
      "C:/bad.mp3",                        // 10 Bad, -1
  };
  std::vector<AdaptedEntry> entries;
  int urls = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines are numbered from 1, which leaves 0 free in info_line to say that no info line was
    // taken.
    const AdaptStep step = adapter.Feed(static_cast<int64_t>(i) + 1, lines[i]);
    if (step.kind == AdaptStep::Kind::kEntry) entries.push_back(step.entry);
    if (step.kind == AdaptStep::Kind::kNetworkUrl) ++urls;
  }
  // The checks below index the first three entries, so a wrong count must end the test.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(urls, 1);
  EXPECT_EQ(entries[0].line, 7);
  EXPECT_EQ(entries[0].info_line, 4);
  EXPECT_EQ(entries[0].title, "Song");
  EXPECT_EQ(entries[0].duration, 246);
  EXPECT_EQ(entries[1].line, 8);
  EXPECT_EQ(entries[1].info_line, 0);
  EXPECT_FALSE(entries[1].title.has_value());
  EXPECT_EQ(entries[1].duration, -1);
  EXPECT_EQ(entries[2].title, "Bad");
  // A duration that cannot be read costs only the duration: the title is kept and -1 stands in, as
  // for an entry without an info line.
  EXPECT_EQ(entries[2].duration, -1);
  const AdaptTally& t = adapter.tally();
  EXPECT_EQ(t.local_lines, 3);
  EXPECT_EQ(t.network_urls, 1);
  EXPECT_EQ(t.info_lines, 3);
  EXPECT_EQ(t.attributes, 1);
  EXPECT_EQ(t.rounded, 1);
  EXPECT_EQ(t.bad_durations, 1);
  EXPECT_EQ(t.other_lines, 2);
  // song.mp3 and next.mp3, which have no backslash of their own.
  EXPECT_EQ(t.dotted, 2);
  // Only C:/bad.mp3; the slashes of the network URL do not count.
  EXPECT_EQ(t.forward_slashes, 1);
}

TEST(AdaptTest, OnlyALineThatStartsWithTheMarkerGivesATitle) {
  LineAdapter adapter;
  const std::vector<std::string> lines = {
      "# exported by MyPlayer; see #extinf: docs",    // 1 a comment
      "C:/Music/a.mp3",                               // 2
      "# tip: write #EXTINF:-1,Title before a path",  // 3 a comment too
      "C:/Music/b.mp3",                               // 4 no title
      "  #extinf:99999999999,Big",                    // 5 out of range
      "C:/Music/c.mp3",                               // 6 Big, -1
  };
  std::vector<AdaptStep> steps;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    steps.push_back(adapter.Feed(static_cast<int64_t>(i) + 1, lines[i]));
  }
  EXPECT_EQ(steps[0].kind, AdaptStep::Kind::kDropped);
  EXPECT_EQ(steps[2].kind, AdaptStep::Kind::kDropped);
  EXPECT_NE(steps[2].reason.find("mentions #EXTINF:"), std::string::npos) << steps[2].reason;
  ASSERT_EQ(steps[3].kind, AdaptStep::Kind::kEntry);
  EXPECT_FALSE(steps[3].entry.title.has_value());
  ASSERT_EQ(steps[5].kind, AdaptStep::Kind::kEntry);
  EXPECT_EQ(steps[5].entry.title, "Big");
  EXPECT_EQ(steps[5].entry.duration, -1);
  const AdaptTally& t = adapter.tally();
  EXPECT_EQ(t.other_lines, 2);
  EXPECT_EQ(t.info_lines, 1);
  EXPECT_EQ(t.bad_durations, 0);
  EXPECT_EQ(t.huge_durations, 1);
}

// The control character test sees the path after decoding, since a decoded %0D%0A would break one
// media line into two. The reason names the first offending escape, spelled as in the URL, hence
// %0D in one case and %0d in another.
TEST(AdaptTest, MediaLinesWhosePathWouldNotComeBackAreLeftOutWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"Music/Live #EXTINF: tapes/t.mp3", "the path holds #EXTINF:"},
      {"D:\\My #EXTINF:2,Files\\x.mp3", "the path holds #EXTINF:"},
      {"Note, #EXTINF:3,x.mp3", "the path holds #EXTINF:"},
      {"file:///C:/a%00b.mp3", "a control character (from the escape %00)"},
      {"file:///C:/Music/a%0D%0AD:/Other/injected.mp3",
       "a control character (from the escape %0D)"},
      {"file:///C:/a%0db.mp3", "a control character (from the escape %0d)"},
      {"file:///C:/a%7Fb.mp3", "a control character (from the escape %7F)"},
      {"C:\\a\x1B[2Jb.mp3", "the control character \\x1B"},
      {"C:\\a\tb.mp3", "the control character \\x09"},
      {"file://", "the file:// URL names no path"},
      {"file://localhost", "the file:// URL names no path"},
      {"file://?q=1", "the file:// URL names no path"},
  };
  for (const auto& [line, reason] : cases) {
    LineAdapter adapter;
    const AdaptStep step = adapter.Feed(1, line);
    EXPECT_EQ(step.kind, AdaptStep::Kind::kLeftOut) << line;
    // The line number is set although there is no entry to use, so that the reason can be reported
    // against its line.
    EXPECT_EQ(step.entry.line, 1) << line;
    // Looks for a part of the reason, so the words around it may change.
    EXPECT_NE(step.reason.find(reason), std::string::npos) << line << ": " << step.reason;
    // A line left out still counts as a local media line.
    EXPECT_EQ(adapter.tally().local_lines, 1) << line;
  }
  // In lower case the marker is none to the plug-in, and a percent sign
  // outside a file URL is a character of the name.
  const std::pair<const char*, const char*> kept[] = {
      {"Music/Live #extinf: tapes/t.mp3", "Music\\Live #extinf: tapes\\t.mp3"},
      {"C:\\a%0Db.mp3", "C:\\a%0Db.mp3"},
      {"file:///C:/a%20b.mp3?q=1#frag", "C:\\a b.mp3"},
  };
  for (const auto& [line, path] : kept) {
    LineAdapter adapter;
    const AdaptStep step = adapter.Feed(1, line);
    ASSERT_EQ(step.kind, AdaptStep::Kind::kEntry) << line;
    EXPECT_EQ(step.entry.path, path) << line;
  }
}

// The query and fragment are cut before the escapes are decoded. In a%23b%3F.mp3?x the bare ? ends
// the path, and only then do %23 and %3F become # and ? in the name; the other order would cut it
// to "a". The host must equal localhost as a whole, in any letter case, so localhost2 names a
// share.
TEST(AdaptTest, FileUrlsLoseTheirQueryAndFragmentAndNameTheirHostsAndShares) {
  const std::pair<const char*, std::string> urls[] = {
      {"file:///C:/q.mp3?q=1#frag", "C:/q.mp3"},
      {"file:///C:/f.mp3#frag", "C:/f.mp3"},
      {"file:///C:/a%23b%3F.mp3?x", "C:/a#b?.mp3"},
      {"file://localhost2/share/x.mp3", "//localhost2/share/x.mp3"},
      {"file://LOCALHOST/C:/x.mp3", "C:/x.mp3"},
      {"file:////nas/share/x.mp3", "//nas/share/x.mp3"},
      {"file://///nas/share/x.mp3", "//nas/share/x.mp3"},
  };
  for (const auto& [url, path] : urls) EXPECT_EQ(FileUrlPath(url), path) << url;
  LineAdapter adapter;
  adapter.Feed(1, "file:///C:/q.mp3?q=1");
  adapter.Feed(2, "file:///C:/r.mp3");
  // One, from the first line only: the second URL has no query.
  EXPECT_EQ(adapter.tally().url_queries, 1);
}

// A displaced info line comes back in superseded from the Feed that displaces it; one still
// waiting after the last line comes back from Finish.
TEST(AdaptTest, AnInfoLineNoMediaLineTakesIsToldWhenItHeldSomething) {
  LineAdapter adapter;
  EXPECT_FALSE(adapter.Feed(1, "#EXTINF:7,First").superseded);
  const AdaptStep second = adapter.Feed(2, "#EXTINF:8,Second");
  ASSERT_TRUE(second.superseded.has_value());
  EXPECT_EQ(second.superseded->info_line, 1);
  EXPECT_EQ(second.superseded->title, "First");
  EXPECT_EQ(second.superseded->duration, 7);
  adapter.Feed(3, "# a comment does not take it");
  adapter.Feed(4, "");
  EXPECT_EQ(adapter.Feed(5, "C:\\a.mp3").entry.title, "Second");
  // Nothing to lose: a duration of -1 and no title.
  adapter.Feed(6, "#EXTINF:-1,");
  // A title of nothing but a space counts as no title.
  EXPECT_FALSE(adapter.Feed(7, "#EXTINF:-1, ").superseded);
  EXPECT_FALSE(adapter.Finish().has_value());
  // A network URL takes it too (it is counted, not told).
  adapter.Feed(8, "#EXTINF:9,Radio");
  adapter.Feed(9, "http://radio.example/live");
  EXPECT_FALSE(adapter.Finish().has_value());
  // A duration alone is enough to be told, even with an empty title.
  adapter.Feed(10, "#EXTINF:3,");
  const std::optional<AdaptedEntry> dangling = adapter.Finish();
  ASSERT_TRUE(dangling.has_value());
  EXPECT_EQ(dangling->info_line, 10);
  EXPECT_EQ(dangling->duration, 3);
}

// A line fed to the audit: the entry the plug-in made of it, or else the
// title and duration it held after it.
struct Fed {
  const char* line;
  std::optional<Entry> entry;
  HeldInfo held = {};
  bool raised = false;
};

std::vector<int64_t> LossLines(const std::vector<Fed>& fed, uint8_t use_ext_inf,
                               ConversionTally* tally) {
  std::vector<int64_t> lines;
  ConversionAudit audit(use_ext_inf,
                        [&](int64_t line, const std::string&) { lines.push_back(line); });
  for (std::size_t i = 0; i < fed.size(); ++i) {
    const auto number = static_cast<int64_t>(i) + 1;
    std::optional<Entry> entry = fed[i].entry;
    if (entry) entry->line = number;
    audit.Feed(number, fed[i].line, entry ? &*entry : nullptr, fed[i].held, fed[i].raised);
  }
  audit.Finish();
  *tally = audit.tally();
  return lines;
}

// The line number 0 is filled in by LossLines from the position in the list.
Entry Made(const char* path, const char* title, int32_t duration) {
  return Entry{0, path, title, duration};
}

TEST(ConversionAuditTest, ALineIsLostWhenTheEntriesDoNotCarryWhatThePluginReadOfIt) {
  ConversionTally tally;
  const HeldInfo song{"Song ", 5};
  // Everything carried, across a blank line, a comment that mentions the
  // marker and a line the plug-in raised on: only those two are lost.
  EXPECT_EQ(LossLines({{"#EXTM3U", {}, {"", 0}},
                       {"#EXTINF:5,Song", {}, song},
                       {"", {}, song},
                       {"# a note about #extinf: lines", {}, song},
                       {"#EXTINF:3:05,Other", {}, song, true},
                       {"C:\\a.mp3", Made("C:\\a.mp3", "Song ", 5)},
                       {"D:\\b.mp3", Made("D:\\b.mp3", "b", -1)}},
                      1, &tally),
            (std::vector<int64_t>{4, 5}));
  EXPECT_EQ(tally.other_lines, 1);
  EXPECT_EQ(tally.titles_lost, 1);
  EXPECT_EQ(tally.Total(), 2);

  // A comment that the plug-in read as an #EXTINF: line is carried when the
  // entry has its title; one that took the place of another loses that one.
  EXPECT_EQ(LossLines({{"#EXTINF:5,Song", {}, song},
                       {"# tip: write #EXTINF:-1,Tip", {}, {"Tip ", -1}},
                       {"C:\\a.mp3", Made("C:\\a.mp3", "Tip ", -1)}},
                      1, &tally),
            std::vector<int64_t>{1});
  EXPECT_EQ(tally.titles_lost, 1);

  const std::vector<Fed> lossy = {
      {"#EXTM3U url-tvg=\"x\"", {}},               // 1 attributes of the header
      {"#extinf:5,Lower", {}},                     // 2 not read by the plug-in
      {"C:\\a.mp3", Made("C:\\a.mp3", "a", -1)},   // 3
      {"#EXTINF:7,Waiting", {}, {"Waiting ", 7}},  // 4 another comes first
      {"#EXTINF:8,Taken", {}, {"Taken ", 8}},      // 5
      {"C:/forward.mp3", {}, {"forward", -1}},     // 6 no entry, uses 5's title up
      {"C:\\b.mp3", Made("C:\\b.mp3", "b", -1)},   // 7
      {"#EXTINF:9,Other", {}, {"Other ", 9}},      // 8 the entry has another title
      {"C:\\c.mp3", Made("C:\\c.mp3", "c", -1)},   // 9
      {"# comment", {}},                           // 10
      {"#EXTINF:9,Last", {}, {"Last ", 9}},        // 11 nothing follows
  };
  EXPECT_EQ(LossLines(lossy, 1, &tally), (std::vector<int64_t>{1, 2, 4, 5, 6, 8, 10, 11}));
  EXPECT_EQ(tally.lines_dropped, 1);
  EXPECT_EQ(tally.titles_lost, 5);
  EXPECT_EQ(tally.other_lines, 2);

  // With --use-extinf 0 the plug-in holds no title: the line is lost.
  EXPECT_EQ(
      LossLines({{"#EXTINF:5,Song", {}}, {"C:\\a.mp3", Made("C:\\a.mp3", "a", -1)}}, 0, &tally),
      std::vector<int64_t>{1});
}

TEST(ConversionAuditTest, TheLostLineIsNamedWithWhatItHeld) {
  std::vector<std::string> messages;
  ConversionAudit audit(1, [&](int64_t line, const std::string& message) {
    messages.push_back(std::to_string(line) + ": " + message);
  });
  audit.Feed(1, "#EXTINF:5,Song", nullptr, {"Song ", 5}, false);
  audit.Feed(2, "bare.mp3", nullptr, {"bare", -1}, false);
  audit.Feed(3, "#extinf:7,Lower", nullptr, {"bare", -1}, false);
  audit.Finish();
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "1: not carried: the title 'Song' and the duration 5 (line 2, which "
                          "gave no entry, used it up)",
                          "3: not carried: the title 'Lower' and the duration 7 (the plug-in "
                          "reads the marker only as #EXTINF: in capitals)",
                          "2: dropped: the plug-in takes no path from this line",
                      }));
}

// Counts beyond 32 bits, as a playlist of more than 2^31 lines gives.
TEST(TallyTest, CountsBeyondThirtyTwoBitsAreTold) {
  constexpr auto kMany = int64_t{3'000'000'000};
  ConversionTally conversion;
  conversion.other_lines = kMany;
  conversion.lines_dropped = kMany;
  EXPECT_EQ(conversion.Total(), 2 * kMany);
  EXPECT_EQ(LossSummary("x.m3u", conversion),
            "plhost: x.m3u: the conversion drops or changes 3000000000 lines not taken as "
            "entries, 3000000000 other '#' lines\n");
  AdaptTally adapt;
  adapt.local_lines = kMany;
  adapt.other_lines = kMany;
  adapt.network_urls = kMany;
  EXPECT_EQ(AdaptTallyText("in.m3u", adapt, kMany, kMany),
            "plhost: in.m3u: 3000000000 local media lines, 3000000000 entries, 3000000000 lines "
            "left out\nplhost: in.m3u: left out: 3000000000 network URLs (the plug-in takes no "
            "URLs), 3000000000 '#' lines other than #EXTM3U and #EXTINF:\n");
  LineTally lines;
  lines.entries = kMany;
  lines.urls = kMany;
  EXPECT_NE(TallyReport("x.m3u", lines)
                .find("3000000000 lines taken as entries, 3000000000 lines "
                      "not: 0 forward-slash paths, 0 bare names, "
                      "3000000000 URLs"),
            std::string::npos);
}

}  // namespace
}  // namespace jek::plhost
