/* SPDX-License-Identifier: MIT */
// Reading and writing playlists through a loaded plug-in, as a host does: the
// one home of the host's loops, which plhost, the interface check, the
// benchmarks and the tests all drive.
//
// Reading passes one line at a time and takes the entry as soon as a path
// arrives; writing passes one entry at a time and takes the text in pieces,
// so that neither needs more memory for a longer playlist.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_text.h"
#include "host/line_records.h"
#include "host/plugin.h"

namespace jek::host {

struct Entry {
  int64_t line = 0;  // the line after which the entry was complete (1-based; 0 when not read)
  std::string path;
  std::string title;
  int32_t duration = 0;

  // Field by field (written out, so that the header builds as C++17).
  bool operator==(const Entry& other) const {
    return line == other.line && path == other.path && title == other.title &&
           duration == other.duration;
  }
};

// An entry as the plug-in handed it out: path and title are read in place
// from the records it gave, and stay valid until the reader's next Feed.
struct FetchedEntry {
  int64_t line = 0;  // the line after which the entry was complete (1-based)
  std::string_view path;
  std::string_view title;
  int32_t duration = 0;
};

struct ReadFlags {
  uint8_t strip_ext = 1;
  uint8_t use_ext_inf = 1;
};

// Feeds lines to JEK_PL_In one by one.
class PlaylistReader {
 public:
  // A reader that passes `extension` (".m3u" in any case for the plug-in to
  // read anything) and `flags` with every line. Throws std::bad_alloc.
  PlaylistReader(const Plugin& plugin, std::string_view extension, ReadFlags flags);

  // Passes `line` (ANSI bytes, without its line break) to JEK_PL_In. When it
  // leaves a path (JEK_PL_Out_1 not empty), fills `entry` with path, title
  // (JEK_PL_Out_2), duration (JEK_PL_Time) and `number`, calls JEK_PL_Clear
  // and returns true; otherwise returns false and `entry` is unchanged.
  // Throws PluginException when the plug-in raises (the line is then no
  // entry and reading can go on), CallingConventionError when a call broke
  // the convention, std::logic_error when the plug-in is not loaded and
  // std::bad_alloc.
  //
  // The line's calls run inside one structured-exception guard, each
  // through the stub that checks the convention; the line is passed in a
  // record that is written over in place while the reader alone holds it.
  bool Feed(std::string_view line, int64_t number, Entry& entry);
  // The same with the entry read in place: `entry` views the records the
  // plug-in gave, which the reader holds until its next Feed.
  bool Feed(std::string_view line, int64_t number, FetchedEntry& entry);

 private:
  const Plugin* plugin_;
  ReadFlags flags_;
  HostText ext_;
  HostText path_;
  HostText title_;
  LineRecords lines_;
};

// Passes entries to JEK_PL_InSave one by one and takes the text in pieces.
class PlaylistWriter {
 public:
  // A writer that passes `extension` with every entry. Throws std::bad_alloc.
  PlaylistWriter(const Plugin& plugin, std::string_view extension);

  // JEK_PL_PlayLitsInfo with `duration`, then JEK_PL_InSave with `path`
  // followed by CR LF and `title` as given (the plug-in writes an #EXTINF:
  // line only for a title that ends in a space). Throws PluginException and
  // std::bad_alloc.
  void Add(std::string_view path, std::string_view title, int32_t duration);
  void Add(const Entry& entry) { Add(entry.path, entry.title, entry.duration); }

  // Appends to `out` what the plug-in wrote since the last Take
  // (JEK_PL_OutSave), then empties the plug-in's text (JEK_PL_Clear). The
  // pieces joined are the whole playlist; "#EXTM3U" comes only in the first
  // text after load. Throws PluginException and std::bad_alloc.
  void Take(std::string& out);

 private:
  const Plugin* plugin_;
  HostText ext_;
  HostText text_;
  std::string line_;  // the path line being passed, kept to reuse its memory
  // The path line and the title passed, each in one of two records written
  // over in place while the writer alone holds it.
  LineRecords paths_;
  LineRecords titles_;
};

// Called for a line whose call raised: its number and the error's message.
using LineErrorSink = std::function<void(int64_t line, const std::string& message)>;

// The entries of `lines` (numbered from 1) read through a PlaylistReader; a
// line whose call raises goes to `on_error` and reading goes on.
std::vector<Entry> ReadEntries(const Plugin& plugin, const std::vector<std::string_view>& lines,
                               std::string_view extension, ReadFlags flags,
                               const LineErrorSink& on_error);

// The whole text of `entries` written through a PlaylistWriter.
std::string WriteEntries(const Plugin& plugin, const std::vector<Entry>& entries,
                         std::string_view extension);

}  // namespace jek::host
