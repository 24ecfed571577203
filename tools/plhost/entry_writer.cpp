#include "tools/plhost/entry_writer.h"

#include "host/plugin_error.h"

namespace jek::plhost {

EntryWriter::EntryWriter(const host::Plugin& plugin, host::ReadFlags flags,
                         std::string_view extension, BufferedOutput& out)
    : reader_(plugin, ".m3u", flags), writer_(plugin, extension), out_(&out) {}

std::optional<std::string> EntryWriter::DerivedTitle(std::string_view ansi_path) {
  host::Entry read;
  try {
    if (!reader_.Feed(ansi_path, 0, read)) return std::nullopt;
  } catch (const host::PluginException&) {
    return std::nullopt;
  }
  return std::move(read.title);
}

void EntryWriter::Write(std::string_view ansi_path, std::string_view title, int32_t duration,
                        InfoLineWanted info) {
  title_.assign(title);
  if (info == InfoLineWanted::kYes && (title_.empty() || title_.back() != ' ')) title_ += ' ';
  writer_.Add(ansi_path, title_, duration);
  writer_.Take(piece_);
  out_->Append(piece_);
  piece_.clear();
  ++written_;
}

}  // namespace jek::plhost
