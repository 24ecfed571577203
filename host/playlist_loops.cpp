#include "host/playlist_loops.h"

#include "host/plugin_error.h"

namespace jek::host {

PlaylistReader::PlaylistReader(const Plugin& plugin, std::string_view extension, ReadFlags flags)
    : plugin_(&plugin),
      flags_(flags),
      ext_(plugin.Memory(), extension),
      path_(plugin.Memory()),
      title_(plugin.Memory()) {}

bool PlaylistReader::Feed(std::string_view line, int64_t number, Entry& entry) {
  {
    const HostText text(plugin_->Memory(), line);
    plugin_->Call(&PluginExports::In, 0, text.Get(), ext_.Get(), flags_.strip_ext,
                  flags_.use_ext_inf);
  }
  plugin_->Call(&PluginExports::Out_1, path_.Var());
  if (path_.View().empty()) return false;
  plugin_->Call(&PluginExports::Out_2, title_.Var());
  entry.line = number;
  entry.path.assign(path_.View());
  entry.title.assign(title_.View());
  entry.duration = plugin_->Call(&PluginExports::Time);
  plugin_->Call(&PluginExports::Clear, 0);
  // The records go back now: the plug-in's next texts are then its own alone.
  path_.Reset();
  title_.Reset();
  return true;
}

PlaylistWriter::PlaylistWriter(const Plugin& plugin, std::string_view extension)
    : plugin_(&plugin), ext_(plugin.Memory(), extension), text_(plugin.Memory()) {}

void PlaylistWriter::Add(std::string_view path, std::string_view title, int32_t duration) {
  plugin_->Call(&PluginExports::PlayLitsInfo, 0, duration, 0, 0, nullptr);
  line_.assign(path).append("\r\n");
  const HostText path_text(plugin_->Memory(), line_);
  const HostText title_text(plugin_->Memory(), title);
  plugin_->Call(&PluginExports::InSave, 0, path_text.Get(), title_text.Get(), ext_.Get());
}

void PlaylistWriter::Take(std::string& out) {
  plugin_->Call(&PluginExports::OutSave, text_.Var());
  out.append(text_.View());
  // Given up before the clear, so that the plug-in's text is its own alone
  // and the next entry is written into it in place.
  text_.Reset();
  plugin_->Call(&PluginExports::Clear, 0);
}

std::vector<Entry> ReadEntries(const Plugin& plugin, const std::vector<std::string_view>& lines,
                               std::string_view extension, ReadFlags flags,
                               const LineErrorSink& on_error) {
  PlaylistReader reader(plugin, extension, flags);
  std::vector<Entry> entries;
  Entry entry;
  int64_t number = 0;
  for (const std::string_view line : lines) {
    ++number;
    try {
      if (reader.Feed(line, number, entry)) entries.push_back(entry);
    } catch (const PluginException& error) {
      on_error(number, error.Message());
    }
  }
  return entries;
}

std::string WriteEntries(const Plugin& plugin, const std::vector<Entry>& entries,
                         std::string_view extension) {
  PlaylistWriter writer(plugin, extension);
  for (const Entry& entry : entries) writer.Add(entry);
  std::string text;
  writer.Take(text);
  return text;
}

}  // namespace jek::host
