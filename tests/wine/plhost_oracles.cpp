// SPDX-License-Identifier: MIT
#include "tests/wine/plhost_oracles.h"

#include <unordered_set>

namespace jek::plhost {

// Runs the streaming decoder over a whole file in a single Feed and gathers its callbacks into a
// PlaylistText; a second function sums such lines into a LineTally, given the entries read from
// them.
PlaylistText DecodePlaylist(std::string_view bytes) {
  PlaylistText text;
  PlaylistDecoder decoder(
      [&](int64_t number, std::string_view ansi, std::string_view problem) {
        text.lines.emplace_back(ansi);
        if (!problem.empty())
          text.problems.push_back({static_cast<int>(number), std::string(problem)});
      },
      [&](TextNotice notice) {
        switch (notice) {
          case TextNotice::kNulWithoutBom:
            text.nul_without_bom = true;
            return;
          case TextNotice::kOddUtf16Length:
            text.odd_utf16_length = true;
            return;
          case TextNotice::kInnerByteOrderMark:
            text.inner_byte_order_mark = true;
            return;
        }
      });
  decoder.Feed(bytes);
  decoder.Finish();
  text.encoding = decoder.encoding();
  return text;
}

LineTally TallyLines(const std::vector<std::string>& lines, const std::vector<Entry>& entries) {
  // A set, so two entries with the same line number take that line once, and a number beyond the
  // last line changes nothing.
  std::unordered_set<int64_t> taken;
  for (const Entry& entry : entries) taken.insert(entry.line);
  LineTally tally;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    tally.Count(lines[i], taken.contains(static_cast<int64_t>(i + 1)));
  }
  return tally;
}

}  // namespace jek::plhost
