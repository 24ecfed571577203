/* SPDX-License-Identifier: MIT */
// Why a playlist read as few or no entries: the lines that the plug-in did
// not take as entries, counted by what they look like. The plug-in takes a
// line as a path only with a drive ("C:\") or with a backslash and a full
// stop; forward slashes, bare file names and URLs are no paths to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/playlist_loops.h"

namespace jek::plhost {

using host::Entry;

// The lines that were no entries, by kind: a line is a URL when it holds
// "://", else a forward-slash path when it holds '/', else a bare name when
// it holds a full stop and no '\' or ':', else other. Empty lines, comments
// and #EXTINF: lines are never entries and are not counted.
struct LineTally {
  int64_t entries = 0;  // lines taken as entries
  int64_t forward_slash_paths = 0;
  int64_t bare_names = 0;
  int64_t urls = 0;
  int64_t other = 0;
  int64_t NotTaken() const noexcept { return forward_slash_paths + bare_names + urls + other; }

  // Counts one line (ANSI bytes) as it goes by: `taken` when the plug-in
  // made an entry of it.
  void Count(std::string_view line, bool taken) noexcept;
};

// The report for standard error, "plhost: FILE: ..." lines, with a reminder
// of the path rule when some lines were not taken.
std::string TallyReport(const std::string& file, const LineTally& tally);

}  // namespace jek::plhost
