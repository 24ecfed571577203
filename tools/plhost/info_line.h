/* SPDX-License-Identifier: MIT */
// The "#EXTINF:" lines of playlists as other players write them, read
// leniently: the marker in any case, attributes such as tvg-id="..." between
// the duration and the comma, a duration with a fraction, no comma at all.
// Works on bytes; every text it gives is a view into the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace jek::plhost {

struct InfoLine {
  bool exact_marker = false;    // the marker is "#EXTINF:" in capitals, as the plug-in needs
  std::string_view duration;    // the text after the marker, blanks skipped, up to a blank or comma
  std::string_view attributes;  // what stands between the duration and the comma, trimmed
  std::optional<std::string_view> title;  // everything after that comma; none without a comma
};

// The info line that `line` is, when it holds "#EXTINF:" in any case; the
// title's comma is the first one outside double quotes after the duration
// (the first one at all when a quote never closes).
// Never throws.
std::optional<InfoLine> ParseInfoLine(std::string_view line) noexcept;

// The duration text as whole seconds, rounded to the nearest ("12.5" gives
// 13, "-1" gives -1); none when it is no decimal number or does not fit 32
// bits. Never throws.
std::optional<int32_t> DurationSeconds(std::string_view text) noexcept;

}  // namespace jek::plhost
