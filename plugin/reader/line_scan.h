/* SPDX-License-Identifier: MIT */
// What the reader needs to know of a line, found in one forward pass over its
// bytes instead of one search per question.
#pragma once

#include <cstdint>
#include <string_view>

namespace jek {

enum class LineKind : uint8_t {
  kExtInf,     // holds "#EXTINF:" anywhere
  kDirective,  // no marker; empty, or starts with '#'
  kPath,       // no marker; ":\" at position 2, or a '\' and a '.' with no ":\" beyond 2
  kOther,      // anything else (a URL, a name)
};

struct LineScan {
  LineKind kind = LineKind::kOther;
  int32_t comma = 0;  // kExtInf only: position of the line's first ',' (1-based), 0 when none
  int32_t colon = 0;  // kExtInf only: position of the line's first ':'
};

// Classifies `line` and, for an "#EXTINF:" line, finds its first comma and
// colon: the answers that searching the whole line for "#EXTINF:", ",", ":",
// ":\", "\" and "." one at a time gives. Never throws.
LineScan ScanLine(std::string_view line) noexcept;

}  // namespace jek
