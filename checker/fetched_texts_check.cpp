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
#include "host/plugin_exports.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

struct Kept {
  HostText text;
  std::string bytes;
  std::string label;
};

// What is wrong with the record `value` as a text handed out; empty when
// nothing is.
std::string RecordFault(const char* value) {
  if (value == nullptr) return "";
  const void* block = host::BlockOf(value);
  const int32_t size = CheckMemory::Instance().BlockSize(block);
  if (size == 0) return "is no live block of the host's manager";
  const auto length = static_cast<int32_t>(host::TextOf(value).size());
  if (length < 1) return "has Length " + std::to_string(length);
  if (size - 9 < length) {
    return "has Length " + std::to_string(length) + " in a block of " + std::to_string(size) +
           " bytes";
  }
  if (host::RefCountOf(value) < 1) return "has RefCount " + std::to_string(host::RefCountOf(value));
  if (value[length] != '\0')
    return "has no zero byte after its " + std::to_string(length) + " bytes";
  return "";
}

class Keeper {
 public:
  explicit Keeper(CheckContext& c) : c_(c) {}

  // Fetches into a new variable of the host, checks the record and keeps it.
  template <class... A>
  void Fetch(const host::Plugin& plugin, void (__stdcall* PluginExports::*fn)(char**, A...),
             const std::string& label, A... args) {
    HostText text = CheckContext::Var();
    plugin.Call(fn, text.Var(), args...);
    const std::string fault = RecordFault(text.Get());
    c_.Expect(fault.empty(), label + " " + fault);
    std::string bytes(text.View());
    kept_.push_back({std::move(text), std::move(bytes), label});
  }

  // Every kept text still holds the bytes it arrived with.
  void ExpectUnchanged(const std::string& when) const {
    for (const Kept& k : kept_) {
      c_.ExpectText(k.text.View(), k.bytes, k.label + ", " + when);
    }
  }

 private:
  CheckContext& c_;
  std::vector<Kept> kept_;
};

}  // namespace

void CheckFetchedTexts(CheckContext& c) {
  Keeper keeper(c);
  {
    const host::Plugin plugin = c.Load();
    for (const GoldenRead& golden : GoldenReads()) {
      const HostText ext = CheckContext::Text(golden.extension);
      int line_number = 0;
      for (const std::string_view line : PlaylistLines(golden.text)) {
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
    keeper.ExpectUnchanged("after every later call");
  }
  keeper.ExpectUnchanged("after unload");
}

}  // namespace jek::check
