// SPDX-License-Identifier: MIT
// The writer's rules, each at its boundaries: the header once per load
// (not after a clear, not for a refused extension), the info line exactly
// for titles that end in a space, the duration as decimal text around each
// change in its number of digits and at both limits, the path as passed.
// Every case starts on a freshly loaded plug-in; the expected texts are
// written out by hand.
#include <optional>
#include <string>
#include <vector>

#include "checker/held_texts.h"
#include "checker/rules.h"
#include "host/plugin_exports.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;
using namespace std::string_literals;

struct SaveCall {
  SaveCall(std::string path_in, std::string title_in, std::optional<int32_t> duration_in = {},
           std::string ext_in = ".m3u", bool clear_first_in = false,
           std::string line_read_first_in = "")
      : path(std::move(path_in)),
        title(std::move(title_in)),
        duration(duration_in),
        ext(std::move(ext_in)),
        clear_first(clear_first_in),
        line_read_first(std::move(line_read_first_in)) {}

  std::string path, title;
  std::optional<int32_t> duration;  // set with JEK_PL_PlayLitsInfo first
  std::string ext = ".m3u";
  bool clear_first = false;
  std::string line_read_first;  // passed to JEK_PL_In first (.m3u, flags 1), unless empty
};

struct WriteCase {
  std::vector<SaveCall> calls;
  std::string text;      // JEK_PL_OutSave after the last call
  Rule rule = Rule::W3;  // the rule the case tries, set by its group
};

// Cases that try one rule.
struct WriteRule {
  Rule rule;
  std::vector<WriteCase> cases;
};

// One entry on a fresh plug-in, with the duration `duration`.
WriteCase One(std::string title, int32_t duration, std::string text) {
  return {{{"C:\\a.mp3", std::move(title), duration}}, std::move(text)};
}

WriteCase Duration(int32_t duration, const std::string& written) {
  return One("t ", duration, "#EXTM3U\r\n#EXTINF:" + written + ",t \r\nC:\\a.mp3");
}

std::vector<WriteCase> WriteCases() {
  const WriteRule groups[] = {
      {Rule::W4,
       {
           // The info line exactly for a title whose last byte is a space.
           {{{"C:\\a.mp3", "Song "}}, "#EXTM3U\r\n#EXTINF:0,Song \r\nC:\\a.mp3"},
           One("Song", 215, "#EXTM3U\r\nC:\\a.mp3"),
           One("", 215, "#EXTM3U\r\nC:\\a.mp3"),
           One(" ", 215, "#EXTM3U\r\n#EXTINF:215, \r\nC:\\a.mp3"),
           One("Song  ", 215, "#EXTM3U\r\n#EXTINF:215,Song  \r\nC:\\a.mp3"),
           One("Song\t", 215, "#EXTM3U\r\nC:\\a.mp3"),
           One(" Song", 215, "#EXTM3U\r\nC:\\a.mp3"),
           One("Last, First ", 215, "#EXTM3U\r\n#EXTINF:215,Last, First \r\nC:\\a.mp3"),
           One("A\0B "s, 7, "#EXTM3U\r\n#EXTINF:7,A\0B \r\nC:\\a.mp3"s),
           // The duration as IntegerText gives it.
           Duration(0, "0"),
           Duration(1, "1"),
           Duration(-1, "-1"),
           Duration(9, "9"),
           Duration(10, "10"),
           Duration(-9, "-9"),
           Duration(-10, "-10"),
           Duration(99, "99"),
           Duration(100, "100"),
           Duration(999999999, "999999999"),
           Duration(1000000000, "1000000000"),
           Duration(-1000000000, "-1000000000"),
           Duration(2147483647, "2147483647"),
           Duration(-2147483647, "-2147483647"),
           Duration(-2147483647 - 1, "-2147483648"),
       }},
      {Rule::W5,
       {
           // The path as passed, nothing added; an empty path adds nothing.
           {{{"", "T ", 3}}, "#EXTM3U\r\n#EXTINF:3,T \r\n"},
           {{{"", ""}}, "#EXTM3U\r\n"},
           {{{"C:\\a.mp3\r\n", "A "}, {"C:\\b.mp3", "B "}},
            "#EXTM3U\r\n#EXTINF:0,A \r\nC:\\a.mp3\r\n#EXTINF:0,B \r\nC:\\b.mp3"},
           {{{"C:\\a.mp3", "A "}, {"C:\\b.mp3", "B"}},
            "#EXTM3U\r\n#EXTINF:0,A \r\nC:\\a.mp3C:\\b.mp3"},
       }},
      {Rule::W3,
       {
           // The header once per load: not again after a clear, not for a
           // refused extension, which is not counted either.
           {{{"C:\\a.mp3", "A "}, {"C:\\b.mp3", "B ", std::nullopt, ".m3u", true}},
            "#EXTINF:-1,B \r\nC:\\b.mp3"},
           {{{"C:\\a.mp3", "A "}, {"C:\\b.mp3", "B", std::nullopt, ".m3u", true}}, "C:\\b.mp3"},
       }},
      {Rule::W2,
       {
           // Only for the extensions of the reader's test.
           {{{"C:\\a.mp3", "A ", 1, ".txt"}, {"C:\\b.mp3", "B ", 2}},
            "#EXTM3U\r\n#EXTINF:2,B \r\nC:\\b.mp3"},
           {{{"C:\\a.mp3", "A ", 1, ".M3U"}}, "#EXTM3U\r\n#EXTINF:1,A \r\nC:\\a.mp3"},
           {{{"C:\\a.mp3", "A ", 1, ".m3U"}}, "#EXTM3U\r\n#EXTINF:1,A \r\nC:\\a.mp3"},
           {{{"C:\\a.mp3", "A ", 1, "m3u"}}, ""},
           {{{"C:\\a.mp3", "A ", 1, ".m3u8"}}, ""},
           {{{"C:\\a.mp3", "A ", 1, ".m3u "}}, ""},
           {{{"C:\\a.mp3", "A ", 1, ""}}, ""},
       }},
      {Rule::X8,
       {
           // The duration carries over from reading, and from one entry to the next.
           {{{"C:\\a.mp3", "A ", std::nullopt, ".m3u", false, "#EXTINF:77,x"}},
            "#EXTM3U\r\n#EXTINF:77,A \r\nC:\\a.mp3"},
           {{{"C:\\a.mp3", "A ", -5}, {"C:\\b.mp3", "B "}},
            "#EXTM3U\r\n#EXTINF:-5,A \r\nC:\\a.mp3#EXTINF:-5,B \r\nC:\\b.mp3"},
       }},
      {Rule::W4,
       {
           // A title read back is written with its one space, not a second.
           {{{"C:\\a.mp3", "Song ", std::nullopt, ".m3u", false, "#EXTINF:215,Song"}},
            "#EXTM3U\r\n#EXTINF:215,Song \r\nC:\\a.mp3"},
       }},
  };
  std::vector<WriteCase> cases;
  for (const WriteRule& group : groups) {
    for (WriteCase each : group.cases) {
      each.rule = group.rule;
      cases.push_back(std::move(each));
    }
  }
  return cases;
}

void RunCase(CheckContext& c, HeldTexts& held, const WriteCase& rule) {
  const host::Plugin plugin = c.Load();
  std::string label = "writing";
  for (const SaveCall& call : rule.calls) {
    label += " {" + ShownLiteral(call.path) + ", " + ShownLiteral(call.title);
    if (call.duration) label += ", " + std::to_string(*call.duration);
    if (call.ext != ".m3u") label += ", extension " + ShownLiteral(call.ext);
    if (call.clear_first) label += ", after a clear";
    if (!call.line_read_first.empty())
      label += ", after reading " + ShownLiteral(call.line_read_first);
    label += "}";
    if (call.clear_first) plugin.Call(&PluginExports::Clear, 0);
    if (!call.line_read_first.empty()) {
      const HostText line = CheckContext::Text(call.line_read_first);
      const HostText m3u = CheckContext::Text(".m3u");
      plugin.Call(&PluginExports::In, 0, line.Get(), m3u.Get(), 1, 1);
    }
    if (call.duration) {
      plugin.Call(&PluginExports::PlayLitsInfo, 0, *call.duration, 0, 0, nullptr);
    }
    const HostText path = CheckContext::Text(call.path);
    const HostText title = CheckContext::Text(call.title);
    const HostText ext = CheckContext::Text(call.ext);
    plugin.Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
  }
  c.ExpectText(rule.rule, held.Fetch(plugin, &PluginExports::OutSave, label + ": the text"),
               rule.text, label + ": the text");
}

}  // namespace

void CheckWritingRules(CheckContext& c) {
  HeldTexts held(c);
  for (const WriteCase& rule : WriteCases()) RunCase(c, held, rule);
  held.ExpectUnchanged(Rule::S10, "after every later case");
}

}  // namespace jek::check
