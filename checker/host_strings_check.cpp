// SPDX-License-Identifier: MIT
// The ownership rules of the string records that cross the boundary, watched
// through the check's manager: after every call, how many holders each of the
// host's records has and that none of them was freed under the host.
#include <initializer_list>
#include <string>

#include "checker/checks.h"
#include "host/plugin_exports.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

// The host's records and the checks made on them after a call.
class Watch {
 public:
  // Keeps references only, so the plug-in must outlive the Watch; the functions below declare it
  // after the plug-in for that reason.
  Watch(CheckContext& c, const host::Plugin& plugin) : c_(c), plugin_(plugin) {}

  // Takes the bare pointer so that a HostConstant can be passed as well as a HostText. Both flags
  // are set: titles come from info lines, and one made from a file name loses its last four bytes.
  void In(char* line, const HostText& ext) const {
    plugin_.Call(&PluginExports::In, 0, line, ext.Get(), 1, 1);
  }
  // The record `value` has `holders` references, as `rule` makes them; its
  // block is still live.
  void Count(Rule rule, const char* value, int32_t holders, const std::string& after) const {
    c_.ExpectNumber(rule, host::RefCountOf(value), holders, "holders of the record after " + after);
    c_.Expect(Rule::S11, CheckMemory::Instance().Owns(host::BlockOf(value)),
              "a record the host holds was freed by " + after);
  }

 private:
  CheckContext& c_;
  const host::Plugin& plugin_;
};

struct LineHolders {
  const char* label;
  const char* line;
  int32_t holders;  // after JEK_PL_In: the host, LineText, and OutPath for a path
  Rule held;        // the rule of those holders
  Rule given_up;    // the rule that takes them away: the next line's, or the clear's
};

// Each kind of line held for as long as it is the latest; the next line takes
// LineText's reference away, JEK_PL_Clear OutPath's.
void LineReferences(CheckContext& c) {
  // The last column differs because a path stays held as OutPath after the next line has replaced
  // it as LineText. Its last reference in the plug-in therefore goes with the clear, under K11,
  // while the other lines are let go by the next line, under K2.
  const LineHolders cases[] = {
      {"an ignored line", "#EXTM3U", 2, Rule::K2, Rule::K2},
      {"an info line", "#EXTINF:215,Artist - Song", 2, Rule::K2, Rule::K2},
      {"a path line", "C:\\Music\\song.mp3", 3, Rule::K3, Rule::K11},
      {"a relative path line", "Music\\song.mp3", 3, Rule::K3, Rule::K11},
  };
  // Declared before the plug-in, so they are destroyed after it: the plug-in is unloaded while the
  // host still holds both records.
  const HostText ext = CheckContext::Text(".m3u");
  const HostText next = CheckContext::Text("#EXTM3U");
  const host::Plugin plugin = c.Load();
  const Watch w(c, plugin);
  for (const LineHolders& l : cases) {
    const HostText line = CheckContext::Text(l.line);
    w.In(line.Get(), ext);
    w.Count(l.held, line.Get(), l.holders, std::string("JEK_PL_In of ") + l.label);
    // Both calls are needed to bring a path back to the host alone: from 3 holders the next line
    // takes one away and the clear another. For the other kinds the next line is enough, and the
    // clear must not take a reference too many.
    w.In(next.Get(), ext);
    plugin.Call(&PluginExports::Clear, 0);
    w.Count(l.given_up, line.Get(), 1,
            std::string("the next line and JEK_PL_Clear after ") + l.label);
  }
}

// Follows one path record through a read, a fetch, the next line and a clear, counting its holders
// after each step. Every expected count builds on the calls before it, so a call added or moved
// here changes the numbers below it.
void ReadingReferences(CheckContext& c) {
  const HostText ext = CheckContext::Text(".m3u");
  const HostText line = CheckContext::Text("C:\\Music\\song.mp3");
  // Starts with a text of its own, so that the first fetch has an old record to free.
  HostText path = CheckContext::Text("the host's own text");
  HostText title = CheckContext::Var();
  // Noted before the fetch overwrites the variable. Afterwards the address is only looked up in
  // the manager, never read through.
  const void* old_block = host::BlockOf(path.Get());
  const host::Plugin plugin = c.Load();
  const Watch w(c, plugin);

  w.In(line.Get(), ext);
  w.Count(Rule::K3, line.Get(), 3, "JEK_PL_In of a path (host, LineText, OutPath)");
  w.Count(Rule::K4, ext.Get(), 2, "JEK_PL_In (host, ExtText)");
  plugin.Call(&PluginExports::Out_1, path.Var());
  // Compares the pointers, since a copy would have the same bytes and pass a comparison of texts.
  c.Expect(Rule::X13, path.Get() == line.Get(),
           "JEK_PL_Out_1 did not hand out OutPath by reference");
  c.Expect(Rule::X13, !CheckMemory::Instance().Owns(old_block),
           "JEK_PL_Out_1 did not free the variable's old record");
  w.Count(Rule::X13, line.Get(), 4, "JEK_PL_Out_1 (host, LineText, OutPath, the variable)");
  plugin.Call(&PluginExports::Out_2, title.Var());
  // No info line came before, so the title is made from the file name: "song.mp3" without its last
  // four bytes is "song".
  c.ExpectText(Rule::R9, title.View(), "song", "the derived title");
  w.Count(Rule::K6, title.Get(), 2, "JEK_PL_Out_2 (OutTitle, the variable)");

  const HostText next = CheckContext::Text("#EXTM3U");
  w.In(next.Get(), ext);
  // Down from 4 to 3: LineText has moved to the new line, while OutPath keeps the path until the
  // clear.
  w.Count(Rule::K2, line.Get(), 3, "the next JEK_PL_In (host, OutPath, the variable)");
  w.Count(Rule::K2, next.Get(), 2, "JEK_PL_In of an ignored line (host, LineText)");
  plugin.Call(&PluginExports::Clear, 0);
  w.Count(Rule::K11, line.Get(), 2, "JEK_PL_Clear (host, the variable)");
  w.Count(Rule::K11, title.Get(), 1, "JEK_PL_Clear (the variable)");

  // A constant is copied, never held or written: it lies in a page the host
  // made read-only, so a write faults inside the call and fails the check.
  const host::HostConstant constant("C:\\Music\\const.mp3");
  w.In(constant.Get(), ext);
  plugin.Call(&PluginExports::Out_1, path.Var());
  c.Expect(Rule::S6, path.Get() != constant.Get(), "the plug-in holds the host's constant");
  c.ExpectText(Rule::S6, path.View(), constant.View(), "the copy of the constant");
  // Three holders on one record show that the constant was copied once and the copy shared, not
  // copied again for OutPath or for the variable.
  w.Count(Rule::K5, path.Get(), 3,
          "JEK_PL_Out_1 of a copied constant (LineText, OutPath, the variable)");
  w.In(next.Get(), ext);
  plugin.Call(&PluginExports::Clear, 0);
  w.Count(Rule::K11, path.Get(), 1, "JEK_PL_Clear (the variable)");

  // An empty OutPath empties the variable and frees what it held.
  HostText other = CheckContext::Text("more");
  // The clear above has emptied OutPath, so this fetch has nothing to hand out and must still
  // release the variable's record, whose only holder is the variable.
  const void* other_block = host::BlockOf(other.Get());
  plugin.Call(&PluginExports::Out_1, other.Var());
  c.Expect(Rule::X13, other.Get() == nullptr,
           "JEK_PL_Out_1 of an empty OutPath left the variable set");
  c.Expect(Rule::X13, !CheckMemory::Instance().Owns(other_block),
           "JEK_PL_Out_1 of an empty OutPath did not free the variable's old record");
  // The variable gave up this record when it took the copied constant, and the plug-in let go of
  // it at the first clear, so only the host is left.
  w.Count(Rule::X13, line.Get(), 1, "the variable moved on (host)");

  // The ignored text of JEK_PL_PlayLitsInfo is held only for the call.
  const HostText ignored = CheckContext::Text("anything");
  plugin.Call(&PluginExports::PlayLitsInfo, 0, -5, 0, 0, ignored.Get());
  w.Count(Rule::X16, ignored.Get(), 1, "JEK_PL_PlayLitsInfo (host)");
  c.ExpectNumber(Rule::X9, plugin.Call(&PluginExports::Time), -5,
                 "JEK_PL_Time after JEK_PL_PlayLitsInfo");
}

// Only the low byte of the format number counts: 0x101 and 0xFFFFFF01 are answered like 1, while
// 0x102 is refused like 2. A refused format must leave the variable as it was and not touch memory
// at all.
void FormatAnswers(CheckContext& c) {
  const host::Plugin plugin = c.Load();
  const Watch w(c, plugin);
  for (auto fn : {&PluginExports::Ext, &PluginExports::ExtInfo}) {
    for (const uint32_t format : {0u, 2u, 0xFFu, 0x102u, 1u, 0x101u, 0xFFFFFF01u}) {
      const HostText held = CheckContext::Text("kept");
      // Shares the record with `held`, giving it two holders. The count then tells whether the
      // call released the variable's reference: 1 if it did, 2 if it did not.
      HostText variable = held.Share();
      // Read after the two host records are set up, so that their own requests are not counted as
      // the call's.
      const int64_t requests = CheckMemory::Instance().Requests();
      const int64_t frees = CheckMemory::Instance().Frees();
      plugin.Call(fn, variable.Var(), format);
      const std::string label =
          std::string(fn == &PluginExports::Ext ? "JEK_PL_Ext" : "JEK_PL_ExtInfo") +
          " for format " + std::to_string(format);
      if ((format & 0xFF) == 1) {
        c.Expect(Rule::X15, variable.Get() != held.Get(), label + " left the variable alone");
        w.Count(Rule::X15, variable.Get(), 1, label + " (the variable)");
        w.Count(Rule::X15, held.Get(), 1, label + " (host)");
      } else {
        c.Expect(Rule::X15, variable.Get() == held.Get(), label + " changed the variable");
        w.Count(Rule::X15, held.Get(), 2, label + " (host, the variable)");
        // The unchanged pointer and count would not show a record made and freed again within the
        // call; the totals do.
        c.ExpectNumber(Rule::X15, CheckMemory::Instance().Requests() - requests, 0,
                       "memory requests of " + label);
        c.ExpectNumber(Rule::X15, CheckMemory::Instance().Frees() - frees, 0, "frees of " + label);
      }
    }
  }
}

void WritingReferences(CheckContext& c) {
  const HostText ext = CheckContext::Text(".m3u");
  const HostText path = CheckContext::Text("C:\\Music\\a.mp3\r\n");
  const HostText path2 = CheckContext::Text("C:\\Music\\b.mp3\r\n");
  const HostText title = CheckContext::Text("A ");
  HostText fetched = CheckContext::Var();
  HostText about = CheckContext::Var();
  const host::Plugin plugin = c.Load();
  const Watch w(c, plugin);

  plugin.Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
  w.Count(Rule::K8, path.Get(), 2, "JEK_PL_InSave (host, SavePath)");
  w.Count(Rule::K8, title.Get(), 3, "JEK_PL_InSave (host, SaveTitle, WorkTitle)");
  plugin.Call(&PluginExports::OutSave, fetched.Var());
  w.Count(Rule::X13, fetched.Get(), 2, "JEK_PL_OutSave (SaveText, the variable)");
  // A copy of the bytes, not a view, because a view would follow the record if the plug-in wrote
  // over it, and the comparison below would then pass.
  const std::string before(fetched.View());
  plugin.Call(&PluginExports::InSave, 0, path2.Get(), title.Get(), ext.Get());
  c.ExpectText(Rule::K10, fetched.View(), before, "the fetched text after the next JEK_PL_InSave");
  // Down from 2 to 1: to add the entry the plug-in must leave the shared record and carry on in
  // one of its own, which gives up SaveText's reference.
  w.Count(Rule::K10, fetched.Get(), 1, "the next JEK_PL_InSave (the variable)");
  w.Count(Rule::K8, path.Get(), 1, "the next JEK_PL_InSave (host)");
  w.Count(Rule::K8, path2.Get(), 2, "the next JEK_PL_InSave (host, SavePath)");
  // A second variable, so that the first text stays held and its block cannot be given to the new
  // one; otherwise the comparison of pointers would prove nothing.
  HostText again = CheckContext::Var();
  plugin.Call(&PluginExports::OutSave, again.Var());
  c.Expect(Rule::K10, again.Get() != fetched.Get(),
           "JEK_PL_OutSave handed out the text the host held");
  // The duration is 0 because no JEK_PL_PlayLitsInfo call was made in this load.
  c.ExpectText(Rule::W6, again.View(), before + "#EXTINF:0,A \r\nC:\\Music\\b.mp3\r\n",
               "the playlist text after the next JEK_PL_InSave");

  plugin.Call(&PluginExports::About, about.Var());
  const void* first = host::BlockOf(about.Get());
  w.Count(Rule::X14, about.Get(), 1, "JEK_PL_About (the variable)");
  // Fetched into the same variable again: the answer must be a new record with one holder, and the
  // first, held by nothing else, must be freed.
  plugin.Call(&PluginExports::About, about.Var());
  w.Count(Rule::X14, about.Get(), 1, "JEK_PL_About again (the variable)");
  c.Expect(Rule::X14, !CheckMemory::Instance().Owns(first),
           "JEK_PL_About did not free the old record");
}

void FetchedAfterUnload(CheckContext& c) {
  const HostText ext = CheckContext::Text(".m3u");
  const HostText line = CheckContext::Text("C:\\Music\\song.mp3");
  // Declared outside the block that holds the plug-in, so that the fetched records outlive it; the
  // unload happens at the closing brace.
  HostText path = CheckContext::Var(), title = CheckContext::Var(), about = CheckContext::Var(),
           saved = CheckContext::Var();
  std::string about_bytes;
  {
    const host::Plugin plugin = c.Load();
    const Watch w(c, plugin);
    w.In(line.Get(), ext);
    plugin.Call(&PluginExports::Out_1, path.Var());
    plugin.Call(&PluginExports::Out_2, title.Var());
    plugin.Call(&PluginExports::About, about.Var());
    // Hands the fetched records back as input, so the plug-in holds them for writing as well when
    // it is unloaded. The title "song" does not end in a space, so the text due below has no
    // "#EXTINF:" line, only the header and the path.
    plugin.Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
    plugin.Call(&PluginExports::OutSave, saved.Var());
    about_bytes = about.View();
  }
  // The path was fetched by reference, so `path` and `line` are one record: two holders remain,
  // and every reference the plug-in had must be gone.
  c.ExpectNumber(Rule::K12, line.RefCount(), 2,
                 "holders of the line after unload (host, the variable)");
  c.ExpectNumber(Rule::K12, ext.RefCount(), 1, "holders of the extension after unload (host)");
  c.ExpectText(Rule::S12, path.View(), "C:\\Music\\song.mp3", "the fetched path after unload");
  c.ExpectText(Rule::S12, title.View(), "song", "the fetched title after unload");
  c.ExpectNumber(Rule::K12, title.RefCount(), 1, "holders of the fetched title after unload");
  c.ExpectText(Rule::S12, about.View(), about_bytes, "the fetched about text after unload");
  c.ExpectNumber(Rule::K12, saved.RefCount(), 1,
                 "holders of the fetched playlist text after unload");
  c.ExpectText(Rule::S12, saved.View(), "#EXTM3U\r\nC:\\Music\\song.mp3",
               "the fetched playlist text after unload");
}

}  // namespace

// Each part loads the plug-in for itself, so no record held in one can change the counts in
// another.
void CheckHostStrings(CheckContext& c) {
  LineReferences(c);
  ReadingReferences(c);
  FormatAnswers(c);
  WritingReferences(c);
  FetchedAfterUnload(c);
}

}  // namespace jek::check
