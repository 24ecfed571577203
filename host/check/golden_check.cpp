// The reader and the writer on the golden playlists, driven the way a host
// drives them: a line at a time, the entry taken and cleared as soon as a
// path arrives; an entry at a time, the text fetched at the end.
#include <string>
#include <vector>

#include "host/check/checks.h"
#include "host/check/golden_playlists.h"
#include "host/plugin_exports.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;

// Splits at each CR LF without copying, so the views last only as long as the text behind them.
// "a\r\n\r\nb" gives "a", "" and "b"; a final line break adds no empty line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
  }
  return lines;
}

std::string Describe(const GoldenEntry& e) {
  return "{" + Quoted(e.path) + ", " + Quoted(e.title) + ", " + std::to_string(e.duration) + "}";
}

}  // namespace

// Each playlist gets a freshly loaded plug-in, so an entry left pending by one case cannot colour
// the next.
void CheckGoldenReading(CheckContext& c) {
  for (const GoldenRead& golden : GoldenReads()) {
    const HostText ext = CheckContext::Text(".m3u");
    const host::Plugin plugin = c.Load();
    std::vector<GoldenEntry> read;
    for (const std::string_view bytes : Lines(golden.text)) {
      const HostText line = CheckContext::Text(bytes);
      plugin.Call(&PluginExports::In, 0, line.Get(), ext.Get(), golden.strip_ext,
                  golden.use_ext_inf);
      HostText path = CheckContext::Var();
      plugin.Call(&PluginExports::Out_1, path.Var());
      // No path yet, as after an "#EXTINF:" line. Clear must not run here: the title and duration
      // just read belong to the path on a later line.
      if (path.Get() == nullptr) continue;
      HostText title = CheckContext::Var();
      plugin.Call(&PluginExports::Out_2, title.Var());
      read.push_back(
          {std::string(path.View()), std::string(title.View()), plugin.Call(&PluginExports::Time)});
      // Comes after the path, title and duration have been taken, so the next line starts without
      // them.
      plugin.Call(&PluginExports::Clear, 0);
    }
    const std::string label = std::string(golden.label) + ": ";
    c.ExpectNumber(static_cast<int64_t>(read.size()), static_cast<int64_t>(golden.entries.size()),
                   label + "entries read");
    // Stops at the shorter list, so a missing entry is reported by the count above while the
    // entries present on both sides are still compared.
    for (std::size_t i = 0; i < read.size() && i < golden.entries.size(); ++i) {
      c.Expect(read[i] == golden.entries[i], label + "entry " + std::to_string(i + 1) + " is " +
                                                 Describe(read[i]) + " where " +
                                                 Describe(golden.entries[i]) + " was due");
    }
  }
}

void CheckGoldenWriting(CheckContext& c) {
  for (const GoldenWrite& golden : GoldenWrites()) {
    const HostText ext = CheckContext::Text(".m3u");
    // Declared outside the inner block because it is read after the plug-in object is gone: the
    // fetched text has to outlive the plug-in.
    HostText text = CheckContext::Var();
    {
      const host::Plugin plugin = c.Load();
      for (const GoldenEntry& entry : golden.entries) {
        // The path is passed with its own line break, whereas golden reading passes lines without
        // one.
        const HostText path = CheckContext::Text(entry.path + "\r\n");
        const HostText title = CheckContext::Text(entry.title);
        // The duration has a call of its own, made before the InSave of the same entry.
        plugin.Call(&PluginExports::PlayLitsInfo, 0, entry.duration, 0, 0, nullptr);
        plugin.Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
      }
      plugin.Call(&PluginExports::OutSave, text.Var());
    }
    c.ExpectText(text.View(), golden.text, std::string(golden.label) + ": the playlist text");
  }
}

}  // namespace jek::check
