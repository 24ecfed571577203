// SPDX-License-Identifier: MIT
// Every text the plug-in hands out, kept by the host: the path and title
// after each line of the golden playlists, the playlist text after each
// written entry, and the identity texts. Each must be a whole record when it
// arrives (a live block of the host's manager with room for its header, its
// bytes and the zero byte after them, which is in place), and keep its bytes
// while the plug-in reads and writes on and after it is unloaded.
#include <string>
#include <string_view>
#include <vector>

#include "checker/checks.h"
#include "checker/golden_playlists.h"
#include "checker/held_texts.h"
#include "host/plugin_exports.h"
#include "util/lines.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;
using namespace std::string_literals;

// The writer's text grown in the room behind it while only the plug-in holds
// it, then grown by a move past that room, and copied once when the host
// holds it: each fetch whole, with its zero byte, and equal to its entries.
void GrownSaveText(CheckContext& c, HeldTexts& held) {
  const host::Plugin plugin = c.Load();
  const HostText ext = CheckContext::Text(".m3u");
  std::string due = "#EXTM3U\r\n";
  for (int round = 1; round <= 3; ++round) {
    for (int i = 0; i < 12; ++i) {
      const HostText path = CheckContext::Text("C:\\a.mp3\r\n");
      const HostText title = CheckContext::Text("T ");
      plugin.Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
      due += "#EXTINF:0,T \r\nC:\\a.mp3\r\n";
    }
    // Fetched and given up again: the next entries find the text unshared.
    HostText fetched = CheckContext::Var();
    plugin.Call(&PluginExports::OutSave, fetched.Var());
    const std::string at = "the playlist text grown in place, round " + std::to_string(round);
    c.Expect(Rule::S2, RecordFault(fetched.Get()).empty(), at + " " + RecordFault(fetched.Get()));
    c.ExpectText(Rule::W6, fetched.View(), due, at);
  }
  // A path far longer than any room left behind the text.
  const std::string long_path = "C:\\" + std::string(70000, 'p') + ".mp3";
  const HostText path = CheckContext::Text(long_path);
  const HostText title = CheckContext::Text("Long ");
  plugin.Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
  due += "#EXTINF:0,Long \r\n" + long_path;
  c.ExpectText(Rule::W6,
               held.Fetch(plugin, &PluginExports::OutSave, "the playlist text grown by a move"),
               due, "the playlist text grown by a move");
  // Held by the host now: the next entry copies it once and leaves it as it was.
  HostText kept = CheckContext::Var();
  plugin.Call(&PluginExports::OutSave, kept.Var());
  const HostText more = CheckContext::Text("\r\nD:\\b.mp3");
  plugin.Call(&PluginExports::InSave, 0, more.Get(), nullptr, ext.Get());
  c.ExpectText(Rule::S10, kept.View(), due,
               "the playlist text the host held while an entry was added");
  c.ExpectNumber(Rule::K10, kept.RefCount(), 2,
                 "holders of the held playlist text after the next entry");
  due += "\r\nD:\\b.mp3";
  c.ExpectText(Rule::W6,
               held.Fetch(plugin, &PluginExports::OutSave, "the playlist text after the copy"), due,
               "the playlist text after the copy");
}

// After a clear the first path without an info line becomes the playlist
// text itself, a record the host holds as its path: the next entry must copy
// it, not grow it under the host.
void SharedPathRecord(CheckContext& c) {
  const host::Plugin plugin = c.Load();
  const HostText ext = CheckContext::Text(".m3u");
  const HostText first = CheckContext::Text("C:\\first.mp3");
  plugin.Call(&PluginExports::InSave, 0, first.Get(), nullptr, ext.Get());
  plugin.Call(&PluginExports::Clear, 0);
  const HostText shared = CheckContext::Text("C:\\a.mp3\r\n");
  plugin.Call(&PluginExports::InSave, 0, shared.Get(), nullptr, ext.Get());
  const HostText second = CheckContext::Text("D:\\b.mp3");
  const HostText title = CheckContext::Text("B ");
  plugin.Call(&PluginExports::InSave, 0, second.Get(), title.Get(), ext.Get());
  c.ExpectText(Rule::S10, shared.View(), "C:\\a.mp3\r\n",
               "the host's path record after the next entry");
  c.Expect(Rule::S2, RecordFault(shared.Get()).empty(),
           "the host's path record after the next entry " + RecordFault(shared.Get()));
  c.ExpectNumber(Rule::K9, shared.RefCount(), 1,
                 "holders of the host's path record after the next entry");
  HostText text = CheckContext::Var();
  plugin.Call(&PluginExports::OutSave, text.Var());
  c.ExpectText(Rule::W6, text.View(), "C:\\a.mp3\r\n#EXTINF:-1,B \r\nD:\\b.mp3",
               "the playlist text after the shared path");
  // The same after a long text, with the host giving its path up at once:
  // the path record the text became is the host's block, of its own size,
  // not the block the long text had room in.
  text.Reset();
  const std::string long_path = "C:\\" + std::string(5000, 'q') + ".mp3";
  const HostText long_entry = CheckContext::Text(long_path);
  plugin.Call(&PluginExports::InSave, 0, long_entry.Get(), title.Get(), ext.Get());
  plugin.Call(&PluginExports::Clear, 0);
  {
    const HostText given_up = CheckContext::Text("C:\\c.mp3");
    plugin.Call(&PluginExports::InSave, 0, given_up.Get(), nullptr, ext.Get());
  }
  plugin.Call(&PluginExports::InSave, 0, second.Get(), title.Get(), ext.Get());
  plugin.Call(&PluginExports::OutSave, text.Var());
  c.ExpectText(Rule::W6, text.View(), "C:\\c.mp3#EXTINF:-1,B \r\nD:\\b.mp3",
               "the playlist text after a path the host gave up");
  c.Expect(Rule::S2, RecordFault(text.Get()).empty(),
           "the playlist text after a path the host gave up " + RecordFault(text.Get()));
}

// Titles the host holds while the reader takes shorter and longer titles
// after them: a title that ends in a space is the reader's work record
// itself, which must not be written over while the host holds it, and a
// title written over the work record in place must be the new title whole.
void HeldTitles(CheckContext& c, HeldTexts& held) {
  struct Line {
    std::string text;
    std::string title;  // JEK_PL_Out_2 after it
  };
  const Line lines[] = {
      {"#EXTINF:1,A long title that ends in a space ", "A long title that ends in a space "},
      {"#EXTINF:2,Short ", "Short "},
      {"#EXTINF:3,Shorter", "Shorter "},
      {"#EXTINF:4,S ", "S "},
      {"#EXTINF:5,A title without its space at the end", "A title without its space at the end "},
      {"#EXTINF:6,x", "x "},
      {"#EXTINF:7,Again a long title with its space ", "Again a long title with its space "},
      {"#EXTINF:8,", " "},
      {"#EXTINF:9,Last ", "Last "},
      {"#EXTINF:10,Longer than the one before", "Longer than the one before "},
      {"#EXTINF:11,Tiny ", "Tiny "},
  };
  const HostText ext = CheckContext::Text(".m3u");
  {
    const host::Plugin plugin = c.Load();
    for (const Line& line : lines) {
      const HostText passed = CheckContext::Text(line.text);
      plugin.Call(&PluginExports::In, 0, passed.Get(), ext.Get(), 1, 1);
      const std::string label = "the title of " + ShownLiteral(line.text);
      c.ExpectText(Rule::R4, held.Fetch(plugin, &PluginExports::Out_2, label), line.title, label);
      held.ExpectUnchanged(Rule::S10, "after " + ShownLiteral(line.text));
    }
  }
  // A host's reading loop: each entry's title fetched and kept, then the
  // outputs cleared before the next entry, so that only the host and the
  // work record hold a title that ended in a space.
  const host::Plugin plugin = c.Load();
  const HostText path = CheckContext::Text("C:\\a.mp3");
  for (const Line& line : lines) {
    const HostText passed = CheckContext::Text(line.text);
    plugin.Call(&PluginExports::In, 0, passed.Get(), ext.Get(), 1, 1);
    plugin.Call(&PluginExports::In, 0, path.Get(), ext.Get(), 1, 1);
    const std::string label = "the entry of " + ShownLiteral(line.text) + " kept after a clear";
    c.ExpectText(Rule::R4, held.Fetch(plugin, &PluginExports::Out_2, label), line.title, label);
    plugin.Call(&PluginExports::Clear, 0);
    held.ExpectUnchanged(Rule::S10, "after the entry of " + ShownLiteral(line.text));
  }
}

}  // namespace

void CheckFetchedTexts(CheckContext& c) {
  HeldTexts keeper(c);
  GrownSaveText(c, keeper);
  SharedPathRecord(c);
  HeldTitles(c, keeper);
  {
    const host::Plugin plugin = c.Load();
    for (const GoldenRead& golden : GoldenReads()) {
      const HostText ext = CheckContext::Text(golden.extension);
      int line_number = 0;
      for (const std::string_view line : util::SplitLines(golden.text)) {
        const std::string at =
            std::string(golden.label) + ", line " + std::to_string(++line_number);
        const HostText passed = CheckContext::Text(line);
        plugin.Call(&PluginExports::In, 0, passed.Get(), ext.Get(), golden.strip_ext,
                    golden.use_ext_inf);
        keeper.Fetch(plugin, &PluginExports::Out_1, at + ": the path");
        keeper.Fetch(plugin, &PluginExports::Out_2, at + ": the title");
      }
      plugin.Call(&PluginExports::Clear, 0);
    }
    for (const GoldenWrite& golden : GoldenWrites()) {
      const HostText ext = CheckContext::Text(".m3u");
      int entry_number = 0;
      for (const GoldenText& playlist : golden.playlists) {
        for (const GoldenEntry& entry : playlist.entries) {
          const HostText path = CheckContext::Text(entry.path + "\r\n");
          const HostText title = CheckContext::Text(entry.title);
          plugin.Call(&PluginExports::PlayLitsInfo, 0, entry.duration, 0, 0, nullptr);
          plugin.Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
          keeper.Fetch(plugin, &PluginExports::OutSave,
                       std::string(golden.label) + ", entry " + std::to_string(++entry_number) +
                           ": the playlist text");
        }
        plugin.Call(&PluginExports::Clear, 0);
      }
    }
    keeper.Fetch(plugin, &PluginExports::DllInfo, "JEK_PL_DllInfo's text");
    keeper.Fetch(plugin, &PluginExports::About, "JEK_PL_About's text");
    keeper.Fetch(plugin, &PluginExports::Info, "JEK_PL_Info's text");
    keeper.Fetch(plugin, &PluginExports::Ext, "JEK_PL_Ext's pattern", uint32_t{1});
    keeper.Fetch(plugin, &PluginExports::ExtInfo, "JEK_PL_ExtInfo's description", uint32_t{1});
    keeper.ExpectUnchanged(Rule::S10, "after every later call");
  }
  keeper.ExpectUnchanged(Rule::S12, "after unload");
}

}  // namespace jek::check
