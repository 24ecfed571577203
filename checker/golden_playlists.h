/* SPDX-License-Identifier: MIT */
// The golden playlists of the check: playlist texts with the entries a host
// reads from them, and entries with the playlist text a host writes of them,
// byte for byte. They are part of the interface: every build must give these.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jek::check {

struct GoldenEntry {
  std::string path;
  std::string title;
  int32_t duration = 0;

  bool operator==(const GoldenEntry&) const = default;
};

struct GoldenRead {
  const char* label;
  std::string_view text;  // the playlist file, lines ended by CR LF
  uint32_t strip_ext;
  uint32_t use_ext_inf;
  std::vector<GoldenEntry> entries;
  std::string_view extension = ".m3u";  // passed with every line
};

// One playlist written: its entries and the text the plug-in gives for them.
struct GoldenText {
  std::vector<GoldenEntry> entries;  // paths without their line break
  std::string_view text;             // the pieces of JEK_PL_OutSave joined
};

struct GoldenWrite {
  const char* label;
  std::vector<GoldenText> playlists;  // written one after the other in one load
};

// The playlists to read, and the entries to write.
std::span<const GoldenRead> GoldenReads();
std::span<const GoldenWrite> GoldenWrites();

}  // namespace jek::check
