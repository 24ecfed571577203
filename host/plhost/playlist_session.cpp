/*
 * Drives the plug-in's exports call by call to turn lines into entries and entries into a playlist
 * text. The plug-in keeps state between calls, so their order matters. Texts cross the border as
 * HostText values built on the plug-in's memory functions, and results are copied into std::string
 * before those values go.
 */
#include "host/plhost/playlist_session.h"

#include "host/host_text.h"
#include "host/plugin_error.h"

namespace jek::plhost {

using host::HostText;
using host::PluginExports;

std::vector<Entry> ReadEntries(const host::Plugin& plugin,
                               const std::vector<std::string_view>& lines,
                               std::string_view extension, ReadFlags flags,
                               const LineErrorSink& on_error) {
  const host::MemoryFunctions& memory = plugin.Memory();
  const HostText ext(memory, extension);
  std::vector<Entry> entries;
  int number = 0;
  for (std::string_view bytes : lines) {
    // Counted before anything can fail or be skipped, so numbers match the input's lines.
    ++number;
    try {
      const HostText line(memory, bytes);
      plugin.Call(&PluginExports::In, 0, line.Get(), ext.Get(), flags.strip_ext, flags.use_ext_inf);
      HostText path(memory);
      plugin.Call(&PluginExports::Out_1, path.Var());
      // No path yet: Clear is left out, so that what the plug-in took from this line is still
      // there for the next.
      if (path.View().empty()) continue;
      HostText title(memory);
      plugin.Call(&PluginExports::Out_2, title.Var());
      Entry entry;
      entry.line = number;
      entry.path = std::string(path.View());
      entry.title = std::string(title.View());
      entry.duration = plugin.Call(&PluginExports::Time);
      entries.push_back(std::move(entry));
      plugin.Call(&PluginExports::Clear, 0);
    } catch (const host::PluginException& error) {
      // An entry whose path, title or duration call raised was not added yet and is dropped.
      on_error(number, error.Message());
    }
  }
  return entries;
}

std::string WriteEntries(const host::Plugin& plugin, const std::vector<Entry>& entries,
                         std::string_view extension) {
  const host::MemoryFunctions& memory = plugin.Memory();
  const HostText ext(memory, extension);
  for (const Entry& entry : entries) {
    // The duration has no place in InSave, so it is handed over just before the entry's own call.
    plugin.Call(&PluginExports::PlayLitsInfo, 0, entry.duration, 0, 0, nullptr);
    const HostText path(memory, entry.path + "\r\n");
    const HostText title(memory, entry.title);
    plugin.Call(&PluginExports::InSave, 0, path.Get(), title.Get(), ext.Get());
  }
  // Fetched once after the loop; with no entries, this is the only export called.
  HostText text(memory);
  plugin.Call(&PluginExports::OutSave, text.Var());
  return std::string(text.View());
}

}  // namespace jek::plhost
