// SPDX-License-Identifier: MIT
#include "tools/plhost/entry_writer.h"

#include "host/plugin_error.h"

namespace jek::plhost {

// The reader is set to ".m3u" whatever `extension` is, so a path is asked about as an M3U line;
// only the writer follows `extension`.
EntryWriter::EntryWriter(const host::Plugin& plugin, host::ReadFlags flags,
                         std::string_view extension, BufferedOutput& out)
    : reader_(plugin, ".m3u", flags), writer_(plugin, extension), out_(&out) {
  held_.reserve(kEntriesATake);
}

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
  host::Entry& entry = held_.emplace_back();
  entry.path.assign(ansi_path);
  entry.title.assign(title);
  // The empty test must come first, since back() needs a character. "Song" becomes "Song ", "Song
  // " stays, and an empty title becomes one space.
  if (info == InfoLineWanted::kYes && (entry.title.empty() || entry.title.back() != ' ')) {
    entry.title += ' ';
  }
  entry.duration = duration;
  ++written_;
  // The 1024th entry empties held_, so it never outgrows the constructor's reserve; `entry`
  // dangles after this.
  if (held_.size() == kEntriesATake) Flush();
}

void EntryWriter::Flush() {
  if (held_.empty()) return;
  for (const host::Entry& entry : held_) writer_.Add(entry);
  // clear() keeps the capacity, so the next batch needs no new vector storage.
  held_.clear();
  writer_.Take(piece_);
  out_->Append(piece_);
  piece_.clear();
}

}  // namespace jek::plhost
