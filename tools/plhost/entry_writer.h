/* SPDX-License-Identifier: MIT */
// The step that `write` and `adapt` take for each entry they write: ask the
// plug-in whether it takes the path as a path, give the title what the
// writer needs for the entry to read back with it, and write the entry's
// text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/playlist_loops.h"
#include "tools/plhost/buffered_output.h"

namespace jek::plhost {

// Whether an entry's title gets the #EXTINF: line that carries it and the
// duration, or is left to the plug-in to derive from the path alone.
enum class InfoLineWanted { kNo, kYes };

class EntryWriter {
 public:
  // Asks about paths as a read with `flags` would take them, and writes
  // entries for a playlist with `extension` into `out`, which must outlive
  // it. Throws std::bad_alloc.
  EntryWriter(const host::Plugin& plugin, host::ReadFlags flags, std::string_view extension,
              BufferedOutput& out);

  // The title the plug-in derives from `ansi_path` on a line of its own
  // when it takes it as a path; none when it takes no path from it or
  // raises (a path holding "#EXTINF:" with a duration it cannot read).
  // Calls JEK_PL_In and JEK_PL_Clear, which would empty the writer's text:
  // entries are passed to the writer only in Flush, which takes the text at
  // once, so the two may alternate freely. Throws what PlaylistReader::Feed
  // throws but PluginException.
  std::optional<std::string> DerivedTitle(std::string_view ansi_path);

  // Writes one entry (ANSI texts): `title` given a trailing space when
  // `info` is kYes and it has none (the writer writes an #EXTINF: line only
  // for a title that ends in a space). Entries are passed to the plug-in's
  // writer kEntriesATake at a time, so that the text is taken once a batch
  // (neither the plug-in's text nor plhost's grows with the input). Throws
  // PluginException, FileError and std::bad_alloc.
  void Write(std::string_view ansi_path, std::string_view title, int32_t duration,
             InfoLineWanted info);
  // Passes the entries held to the writer and appends their text to the
  // output; call it after the last Write. Throws as Write does.
  void Flush();

  // The entries written so far (held ones too).
  int64_t written() const noexcept { return written_; }

  static constexpr std::size_t kEntriesATake = 1024;

 private:
  host::PlaylistReader reader_;
  host::PlaylistWriter writer_;
  BufferedOutput* out_;
  std::vector<host::Entry> held_;
  std::string piece_;  // the text taken, kept to reuse its memory
  int64_t written_ = 0;
};

}  // namespace jek::plhost
