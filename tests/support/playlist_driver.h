/* SPDX-License-Identifier: MIT */
// Drives the reader and the writer the way a host does, for tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/plugin_state.h"

namespace jek::testing {

struct Entry {
  std::string path;
  std::string title;
  int32_t duration = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{'" << e.path << "', '" << e.title << "', " << e.duration << "}";
  }
};

struct ReadOptions {
  std::string ext = ".m3u";
  uint8_t strip = 1;
  uint8_t use_ext_inf = 1;
};

// After a line has been read: when it left a path, fills `entry` with path,
// title and duration, clears the outputs as a host does and returns true;
// otherwise returns false and changes nothing.
bool TakeEntry(PluginState& state, Entry& entry);

// Feeds each line (as a host record) to ReadLine; whenever a line leaves a path,
// takes path, title and duration and clears the outputs, as a host does.
// Lines that raise are skipped after the error is recorded in `errors` (when
// given). The caller's records are all released again.
std::vector<Entry> ReadLines(PluginState& state, const std::vector<std::string>& lines,
                             const ReadOptions& options = {},
                             std::vector<std::string>* errors = nullptr);

// Splits text at CR LF, LF or lone CR; a final line break ends the last line.
std::vector<std::string> SplitLines(std::string_view text);

// Writes each entry with SetDuration and AppendEntry (the path as given) and
// returns the text fetched with FetchPlaylistText.
std::string WriteEntries(PluginState& state, const std::vector<Entry>& entries,
                         std::string_view ext = ".m3u");

}  // namespace jek::testing
