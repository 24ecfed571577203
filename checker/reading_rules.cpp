// SPDX-License-Identifier: MIT
// The reader's rules, each at its boundaries: the path test around its
// positions, the four bytes StripExt drops, the 8-bit flags, the extension
// test, the marker and the first comma and colon, and the duration field over
// the whole integer grammar (blanks, signs, each hexadecimal prefix, the
// largest and smallest values and one past them, a NUL byte, an empty
// field). Every case starts on a freshly loaded plug-in; the expected
// entries are written out by hand.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "checker/duration_fields.h"
#include "checker/held_texts.h"
#include "checker/rules.h"
#include "host/plugin_error.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;
using namespace std::string_literals;

struct ReadCase {
  ReadCase(std::vector<std::string> lines_in, std::string path_in, std::string title_in,
           int32_t duration_in, std::string error_in = "", std::string ext_in = ".m3u",
           uint32_t strip_in = 1, uint32_t use_ext_inf_in = 1)
      : lines(std::move(lines_in)),
        path(std::move(path_in)),
        title(std::move(title_in)),
        duration(duration_in),
        error(std::move(error_in)),
        ext(std::move(ext_in)),
        strip(strip_in),
        use_ext_inf(use_ext_inf_in) {}

  std::vector<std::string> lines;  // fed in order, with the same extension and flags
  std::string path, title;         // JEK_PL_Out_1 and JEK_PL_Out_2 after the last line
  int32_t duration = 0;            // JEK_PL_Time after the last line
  std::string error;               // the message the last line raises; empty for none
  std::string ext = ".m3u";
  uint32_t strip = 1, use_ext_inf = 1;
  Rule rule = Rule::R11;  // the rule the case tries, set by its group
};

// Cases that try one rule.
struct ReadRule {
  Rule rule;
  std::vector<ReadCase> cases;
};

// Nothing changed: the outputs as they are right after load.
ReadCase Unchanged(std::string line, std::string ext = ".m3u", uint32_t use_ext_inf = 1) {
  return {{std::move(line)}, "", "", 0, "", std::move(ext), 1, use_ext_inf};
}

ReadCase Path(std::string line, std::string title, uint32_t strip = 1) {
  std::string path = line;
  return {{std::move(line)}, std::move(path), std::move(title), 0, "", ".m3u", strip};
}

ReadCase Info(std::string line, std::string title, int32_t duration, uint32_t use_ext_inf = 1) {
  return {{std::move(line)}, "", std::move(title), duration, "", ".m3u", 1, use_ext_inf};
}

// The conversion error of a line on a fresh plug-in: the outputs unchanged.
ReadCase Raises(std::string line, const std::string& field) {
  return {{std::move(line)}, "", "", 0, "'" + field + "' is not a valid integer value"};
}

std::vector<ReadCase> RuleCases() {
  const ReadRule groups[] = {
      {Rule::R3,
       {
           // A path: ":\" at position 2, or a backslash and a full stop with
           // ":\" nowhere after position 2.
           Path("C:\\x", ""),
           Path("C:\\", ""),
           Path("a:\\x.mp3", "x"),
           Path(":\\x.mp3", "x"),
           Path("x\\y.mp3", "y"),
           Path("\\.", ""),
           Path("C:\\x:\\y", ""),
           Path("\\\\server\\share\\a.mp3", "a"),
           Unchanged(":\\x"),
           Unchanged("ab:\\x.mp3"),
           Unchanged("a.b"),
           Unchanged("a\\b"),
           Unchanged("ab\\cd"),
           Unchanged("a.b:\\"),
           Unchanged("C:x.mp3"),
           Unchanged("C:/Music/a.mp3"),
           Unchanged("rtsp://server/live.mp3"),
           Unchanged("Live: D:\\a.mp3"),
       }},
      {Rule::R9,
       {
           // The title from the file name: four bytes dropped with StripExt 1
           // (the low byte of its slot), none otherwise.
           Path("C:\\Music\\song.mp3", "song"),
           Path("C:\\Music\\song.mp3", "song.mp3", 0),
           Path("C:\\Music\\song.mp3", "song.mp3", 2),
           Path("C:\\Music\\song.mp3", "song", 0x101),
           Path("C:\\Music\\song.mp3", "song.mp3", 0x100),
           Path("C:\\xy", "C"),
           Path("C:\\abcde", "a"),
           Path("C:\\Music\\song", ""),
           Path("C:\\a\\b:c.mp3", "c"),
           Path("D:\\x\\odd:name.mp3", "name.mp3", 0),
           Path("C:\\a.mp3\r\n", "a.m"),
           Path("C:\\a.mp3\r\n", "a.mp3\r\n", 0),
       }},
      {Rule::R2,
       {
           // The extension test: the whole text, case ignored.
           {{"C:\\a.mp3"}, "C:\\a.mp3", "a", 0, "", ".M3U"},
           {{"C:\\a.mp3"}, "C:\\a.mp3", "a", 0, "", ".M3u"},
           {{"C:\\a.mp3"}, "C:\\a.mp3", "a", 0, "", ".m3U"},
           Unchanged("C:\\a.mp3", "m3u"),
           Unchanged("C:\\a.mp3", ".m3u8"),
           Unchanged("C:\\a.mp3", "*.M3U"),
           Unchanged("C:\\a.mp3", ".m3u "),
           Unchanged("C:\\a.mp3", " .m3u"),
           Unchanged("C:\\a.mp3", ".m3"),
           Unchanged("C:\\a.mp3", ""),
           Unchanged("#EXTINF:215,Song", ".txt"),
           Unchanged("#EXTINF:x,Song", ".txt"),
       }},
      {Rule::R4,
       {
           // The marker, case-sensitive, anywhere in the line; UseExtInf by its low byte.
           Info("#EXTINF:215,Song", "Song ", 215),
           Info(" #EXTINF:215,Song", "Song ", 215),
           Unchanged("#extinf:215,Song"),
           Unchanged("#EXTINF215,Song"),
           Unchanged("#EXTINF:215,Song", ".m3u", 0),
           Unchanged("#EXTINF:215,Song", ".m3u", 2),
           Unchanged("#EXTINF:215,Song", ".m3u", 0x100),
           Info("#EXTINF:215,Song", "Song ", 215, 0x101),
           {{"#EXTINF:215,Song", "C:\\Music\\song.mp3"},
            "C:\\Music\\song.mp3",
            "song",
            0,
            "",
            ".m3u",
            1,
            0},
           // The title: after the line's first comma, one space added unless it
           // ends in one already.
           Info("#EXTINF:215,Last, First", "Last, First ", 215),
           Info("#EXTINF:215,", " ", 215),
           Info("#EXTINF:215,a", "a ", 215),
           Info("#EXTINF:215,Song ", "Song ", 215),
           Info("#EXTINF:215,Song  ", "Song  ", 215),
           Info("#EXTINF:215, ", " ", 215),
           Info("#EXTINF:215,Song\t", "Song\t ", 215),
           Info("#EXTINF:215,Ti\0tle"s, "Ti\0tle "s, 215),
           Info("#EXTINF:-1,Stream", "Stream ", -1),
           Info("#EXTINF:1,C:\\a.mp3", "C:\\a.mp3 ", 1),
           // The duration: between the line's first colon and its first comma.
           Info("X:1,#EXTINF:2,t", "#EXTINF:2,t ", 1),
           Raises("#EXTINF:215", ""),
           Raises("Note, #EXTINF:215,Song", ""),
           Raises("#EXTINF:1:2,t", "1:2"),
       }},
      {Rule::R3,
       {
           // A marker line is never a path, whatever it holds (the host guide's
           // table of line kinds).
           {{"#EXTINF:100,Rock\\Pop - No.1"}, "", "Rock\\Pop - No.1 ", 100},
           Unchanged("#EXTINF:100,Rock\\Pop - No.1", ".m3u", 0),
           // The marker at the line's very end, and after a '#' that starts none;
           // a drive path that holds '#' or the marker.
           Raises("#EXTINF:", ""),
           Raises("a #EXTINF:", ""),
           Info("##EXTINF:1,t", "t ", 1),
           Info("#x#EXTINF:1,t", "t ", 1),
           Path("C:\\Music\\#1 Hits\\a.mp3", "a"),
           Path("C:\\#\\#x.mp3", "#x"),
           Raises("C:\\a#EXTINF:1,x", "\\a#EXTINF:1"),
           Raises("C:\\##EXTINF:1,x", "\\##EXTINF:1"),
           Path("C:\\a.mp3#", "a."),
           Unchanged("#:\\a.mp3"),
           Unchanged("C:"),
           Info("x #EXTINF:1,a#b", "a#b ", 1),
       }},
      {Rule::R4,
       {
           // The comma far from the marker, or none in a long line.
           Info("#EXTINF:000000000215,t", "t ", 215),
           Raises("#EXTINF:1234567890123", ""),
       }},
      {Rule::R7,
       {
           // Sequences.
           {{"#EXTINF:215,Artist - Song", "C:\\Music\\song.mp3"},
            "C:\\Music\\song.mp3",
            "Artist - Song ",
            215},
           {{"C:\\a.mp3", "D:\\b.mp3"}, "D:\\b.mp3", "b", 0},
       }},
      {Rule::R6,
       {
           // A line that raises after a title or a path.
           {{"#EXTINF:5,Old", "#EXTINF:x,New"}, "", "Old ", 5, "'x' is not a valid integer value"},
           {{"C:\\a.mp3", "#EXTINF:x,New"},
            "C:\\a.mp3",
            "a",
            0,
            "'x' is not a valid integer value"},
       }},
      {Rule::R8,
       {
           // A line that is no path uses up a waiting title, and its duration with it.
           {{"#EXTINF:5,Song", "rtsp://server/live.mp3"}, "", "//server/live", -1},
           {{"#EXTINF:5,Song", "#EXTGRP:x", "C:\\a.mp3"}, "C:\\a.mp3", "Song ", 5},
           {{"#EXTINF:5,Song", "C:\\a.mp3", "D:\\b.mp3"}, "D:\\b.mp3", "b", 5},
       }},
  };
  std::vector<ReadCase> cases;
  for (const ReadRule& group : groups) {
    for (ReadCase each : group.cases) {
      each.rule = group.rule;
      cases.push_back(std::move(each));
    }
  }
  return cases;
}

std::vector<ReadCase> DurationCases() {
  std::vector<ReadCase> cases;
  for (const DurationField& d : kDurationFields) {
    const std::string line = "#EXTINF:" + d.field + ",t";
    if (d.value) {
      cases.push_back(Info(line, "t ", *d.value));
    } else {
      cases.push_back(Raises(line, d.field));
    }
    cases.back().rule = Rule::R5;
  }
  return cases;
}

// Runs one case on a fresh plug-in; every fetched text is held to the end.
void RunCase(CheckContext& c, HeldTexts& held, const ReadCase& rule) {
  const host::Plugin plugin = c.Load();
  const HostText ext = CheckContext::Text(rule.ext);
  std::string label = "reading";
  for (const std::string& line : rule.lines) label += " " + ShownLiteral(line);
  if (rule.ext != ".m3u") label += " with the extension " + ShownLiteral(rule.ext);
  if (rule.strip != 1 || rule.use_ext_inf != 1) {
    label += " with StripExt " + std::to_string(rule.strip) + " and UseExtInf " +
             std::to_string(rule.use_ext_inf);
  }
  std::string raised;
  for (const std::string& line : rule.lines) {
    const HostText passed = CheckContext::Text(line);
    try {
      plugin.Call(&PluginExports::In, 0, passed.Get(), ext.Get(), rule.strip, rule.use_ext_inf);
    } catch (const host::PluginException& error) {
      raised = error.Error().message;
    }
  }
  if (rule.error.empty()) {
    c.Expect(rule.rule, raised.empty(), label + " raised " + ShownLiteral(raised));
  } else {
    c.ExpectText(rule.rule, raised, rule.error, label + ": the error's message");
  }
  c.ExpectText(rule.rule, held.Fetch(plugin, &PluginExports::Out_1, label + ": the path"),
               rule.path, label + ": the path");
  c.ExpectText(rule.rule, held.Fetch(plugin, &PluginExports::Out_2, label + ": the title"),
               rule.title, label + ": the title");
  c.ExpectNumber(rule.rule, plugin.Call(&PluginExports::Time), rule.duration,
                 label + ": the duration");
}

// Lines whose comma, marker or '#' lies at each offset of the word-sized
// steps the reader may search in, and whose titles have every length up to
// a few words, read one after the other on one plug-in: an info line sets
// the title and the duration whatever came before it.
void SearchedLines(CheckContext& c, HeldTexts& held) {
  struct Line {
    std::string text;
    std::string title;     // JEK_PL_Out_2 after it, unless it raises
    int32_t duration = 0;  // JEK_PL_Time after it, unless it raises
    std::string error;     // the message it raises; empty for none
  };
  std::vector<Line> lines;
  for (std::size_t zeros = 8; zeros <= 32; ++zeros) {
    for (const std::size_t title_length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 13}) {
      const std::string title(title_length, 't');
      lines.push_back({"#EXTINF:" + std::string(zeros, '0') + "7," + title, title + " ", 7, ""});
    }
    const std::string digits = std::string(zeros, '0') + "1";
    lines.push_back({"#EXTINF:" + digits, "", 0, "'' is not a valid integer value"});
    const std::string run(zeros - 8, 'x');
    lines.push_back({"C:\\" + run + "#EXTINF:1,t", "", 0,
                     "'\\" + run + "#EXTINF:1' is not a valid integer value"});
  }
  const host::Plugin plugin = c.Load();
  const HostText ext = CheckContext::Text(".m3u");
  int32_t duration = 0;
  std::string title;
  for (const Line& line : lines) {
    const HostText passed = CheckContext::Text(line.text);
    std::string raised;
    try {
      plugin.Call(&PluginExports::In, 0, passed.Get(), ext.Get(), 1, 1);
    } catch (const host::PluginException& error) {
      raised = error.Error().message;
    }
    const std::string label = "reading " + ShownLiteral(line.text);
    c.ExpectText(Rule::R4, raised, line.error, label + ": the error's message");
    if (line.error.empty()) {
      title = line.title;
      duration = line.duration;
    }
    c.ExpectText(Rule::R4, held.Fetch(plugin, &PluginExports::Out_2, label + ": the title"), title,
                 label + ": the title");
    c.ExpectNumber(Rule::R4, plugin.Call(&PluginExports::Time), duration, label + ": the duration");
  }
  // The same lines without a comma, each in a record of the host whose block
  // holds commas after the zero byte: nothing after the zero byte is the line.
  for (std::size_t zeros = 8; zeros <= 32; ++zeros) {
    const std::string text = "#EXTINF:" + std::string(zeros, '0') + "1";
    const HostText passed = CheckContext::Text(text + '\0' + std::string(16, ','));
    const auto length = static_cast<int32_t>(text.size());
    std::memcpy(passed.Get() - sizeof length, &length, sizeof length);  // Length, 4 bytes before
    std::string raised;
    try {
      plugin.Call(&PluginExports::In, 0, passed.Get(), ext.Get(), 1, 1);
    } catch (const host::PluginException& error) {
      raised = error.Error().message;
    }
    c.ExpectText(
        Rule::S4, raised, "'' is not a valid integer value",
        "reading " + ShownLiteral(text) + " with commas after its zero byte: the error's message");
  }
  // Drive paths with a '#' that starts no marker, at each offset; the first
  // path takes the title that waits.
  const HostText taking = CheckContext::Text("C:\\z.mp3");
  plugin.Call(&PluginExports::In, 0, taking.Get(), ext.Get(), 1, 1);
  for (std::size_t run = 0; run <= 24; ++run) {
    const std::string path = "C:\\" + std::string(run, 'x') + "#y.mp3";
    const HostText passed = CheckContext::Text(path);
    plugin.Call(&PluginExports::In, 0, passed.Get(), ext.Get(), 1, 1);
    const std::string label = "reading " + ShownLiteral(path);
    c.ExpectText(Rule::R3, held.Fetch(plugin, &PluginExports::Out_1, label + ": the path"), path,
                 label + ": the path");
    c.ExpectText(Rule::R3, held.Fetch(plugin, &PluginExports::Out_2, label + ": the title"),
                 std::string(run, 'x') + "#y", label + ": the title");
  }
}

// The thread's locale set for as long as the object lives.
class ThreadLocale {
 public:
  explicit ThreadLocale(LCID locale) : before_(GetThreadLocale()) { SetThreadLocale(locale); }
  ~ThreadLocale() { SetThreadLocale(before_); }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  LCID before_;
};

struct DoubleBytePath {
  std::string path;
  std::string title;  // with StripExt 0
};

// Under a locale whose ANSI code page is 932, read when the plug-in loads: a
// backslash or colon right after an odd run of its lead bytes (0x81 to 0x9F,
// 0xE0 to 0xFC) is the second byte of a character, not a delimiter.
const DoubleBytePath kDoubleBytePaths[] = {
    {"D:\\\x95\\a.mp3", "\x95\\a.mp3"},
    {"D:\\\x95\x95\\a.mp3", "a.mp3"},
    {"D:\\\x95\\", "\x95\\"},
    {"D:\\\x95\x95\x95\\a.mp3", "\x95\x95\x95\\a.mp3"},
    {"D:\\x\\\x95:b.mp3", "\x95:b.mp3"},
    {"\x95\\a.mp3", "\x95\\a.mp3"},
    {"x\x95\\a.mp3", "x\x95\\a.mp3"},
    {"D:\\\x81\\a.mp3", "\x81\\a.mp3"},
    {"D:\\\x9F\\a.mp3", "\x9F\\a.mp3"},
    {"D:\\\xE0\\a.mp3", "\xE0\\a.mp3"},
    {"D:\\\xFC\\a.mp3", "\xFC\\a.mp3"},
    {"D:\\\x80\\a.mp3", "a.mp3"},
    {"D:\\\xA0\\a.mp3", "a.mp3"},
    {"D:\\\xDF\\a.mp3", "a.mp3"},
    {"D:\\\xFD\\a.mp3", "a.mp3"},
    {"D:\\\xFF\\a.mp3", "a.mp3"},
};

void DoubleBytePaths(CheckContext& c, HeldTexts& held) {
  std::optional<host::Plugin> plugin;
  {
    const ThreadLocale japanese(
        MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT));
    plugin.emplace(c.Load());
  }
  const HostText ext = CheckContext::Text(".m3u");
  for (const DoubleBytePath& d : kDoubleBytePaths) {
    const std::string label = "reading " + ShownLiteral(d.path) + " loaded under code page 932";
    const HostText line = CheckContext::Text(d.path);
    plugin->Call(&PluginExports::Clear, 0);
    plugin->Call(&PluginExports::In, 0, line.Get(), ext.Get(), 0, 1);
    c.ExpectText(Rule::R9, held.Fetch(*plugin, &PluginExports::Out_1, label + ": the path"), d.path,
                 label + ": the path");
    c.ExpectText(Rule::R9, held.Fetch(*plugin, &PluginExports::Out_2, label + ": the title"),
                 d.title, label + ": the title");
  }
}

// The flags passed with each line, changed from line to line on one plug-in:
// a title is derived with the StripExt of the line it comes from, a path
// line's and a line's that uses up a waiting title alike.
void FlagsOfEachLine(CheckContext& c, HeldTexts& held) {
  struct Line {
    std::string text;
    uint32_t strip = 1;
    std::string title;     // JEK_PL_Out_2 after it
    int32_t duration = 0;  // JEK_PL_Time after it
  };
  const Line lines[] = {
      {"#EXTM3U", 1, "", 0},
      {"C:\\a\\b.mp3", 0, "b.mp3", 0},
      {"C:\\a\\c.mp3", 1, "c", 0},
      {"#EXTINF:5,T", 0, "T ", 5},
      {"name.mp3", 1, "name", -1},
      {"#EXTINF:6,U", 1, "U ", 6},
      {"other.mp3", 0, "other.mp3", -1},
  };
  const host::Plugin plugin = c.Load();
  const HostText ext = CheckContext::Text(".m3u");
  std::string label = "reading";
  for (const Line& line : lines) {
    const HostText passed = CheckContext::Text(line.text);
    plugin.Call(&PluginExports::In, 0, passed.Get(), ext.Get(), line.strip, 1);
    label += " " + ShownLiteral(line.text) + " with StripExt " + std::to_string(line.strip);
    c.ExpectText(Rule::R9, held.Fetch(plugin, &PluginExports::Out_2, label + ": the title"),
                 line.title, label + ": the title");
    c.ExpectNumber(Rule::R8, plugin.Call(&PluginExports::Time), line.duration,
                   label + ": the duration");
  }
}

}  // namespace

void CheckReadingRules(CheckContext& c) {
  HeldTexts held(c);
  for (const ReadCase& rule : RuleCases()) RunCase(c, held, rule);
  for (const ReadCase& rule : DurationCases()) RunCase(c, held, rule);
  DoubleBytePaths(c, held);
  SearchedLines(c, held);
  FlagsOfEachLine(c, held);
  held.ExpectUnchanged(Rule::S10, "after every later case");
}

}  // namespace jek::check
