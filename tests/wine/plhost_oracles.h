/* SPDX-License-Identifier: MIT */
// Test oracles for plhost's streaming parts: a whole file decoded at once
// and its lines tallied at once, against which the block-by-block decoder
// and the line-by-line tally are compared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/plhost/line_tally.h"
#include "tools/plhost/playlist_text.h"

namespace jek::plhost {

// A line whose text did not convert exactly: its number (1-based) and why.
struct LineProblem {
  int line = 0;
  std::string message;
};

// A whole file decoded at once, as PlaylistDecoder does block by block.
struct PlaylistText {
  TextEncoding encoding = TextEncoding::kAnsi;
  std::vector<std::string> lines;      // ANSI bytes, breaks removed (as SplitLines)
  std::vector<LineProblem> problems;   // in line order
  bool nul_without_bom = false;        // an ANSI file with NUL bytes: likely not text
  bool odd_utf16_length = false;       // UTF-16 with a last odd byte, which was dropped
  bool inner_byte_order_mark = false;  // a byte order mark at the start of a later line, dropped
};

// Decodes `bytes` in one block. Never throws but std::bad_alloc.
PlaylistText DecodePlaylist(std::string_view bytes);

// Counts `lines` (ANSI bytes, numbered from 1) against the entries read from
// them: a line whose number an entry carries is taken, the others are
// counted by kind, as LineTally::Count does line by line.
LineTally TallyLines(const std::vector<std::string>& lines, const std::vector<Entry>& entries);

}  // namespace jek::plhost
