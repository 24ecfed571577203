/* SPDX-License-Identifier: MIT */
// Deterministic playlists of any size for the benchmarks.
//
// Entry i has a Windows path (a drive path, every sixteenth a UNC path), a
// title of an artist and a track (every third with commas in it) and a
// duration (every tenth -1). Three entries in four carry an "#EXTINF:" line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jek::bench {

// One entry as the generator makes it.
struct GeneratedEntry {
  std::string path;   // without a line break
  std::string title;  // without a trailing space
  int32_t duration = 0;
  bool has_ext_inf = false;
};

// Entry number `i` (0-based); the same i always gives the same entry.
GeneratedEntry MakeEntry(int64_t i);

// An extended playlist file of `entries` entries: "#EXTM3U", then for each
// entry its optional "#EXTINF:<duration>,<title>" line and its path line, every
// line ended by CR LF.
struct PlaylistFile {
  std::string bytes;
  std::vector<std::string_view> lines;  // views into bytes, without CR LF
  int64_t entries = 0;
};
PlaylistFile MakePlaylistFile(int64_t entries);

// What a host passes to the writer for entry i: the path ended by CR LF, the
// title with a trailing space when the entry has an "#EXTINF:" line (so that
// the writer writes one) and without otherwise.
struct SaveEntry {
  std::string path;
  std::string title;
  int32_t duration = 0;
};
SaveEntry MakeSaveEntry(int64_t i);

}  // namespace jek::bench
