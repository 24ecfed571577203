// SPDX-License-Identifier: MIT
#include "tools/plhost/adapt_report.h"

#include "tools/plhost/console_output.h"

namespace jek::plhost {

// Builds the text in memory and prints nothing itself. The first line is there whatever the
// counts, while the lines on what was rewritten and what was dropped each need a count other than
// zero. The caller gives entries and left_out, which need not add up to the local media lines:
// Adaptation counts a title it cannot keep as left out yet still writes the entry, so one media
// line can give 1 entry and 1 line left out.
std::string AdaptTallyText(const std::string& file, const AdaptTally& t, int64_t entries,
                           int64_t left_out) {
  std::string parts;
  // A zero count adds nothing and the comma goes only before a later part, so the order of the
  // calls is the order of the text.
  const auto add = [&](int64_t n, const char* one, const char* many) {
    if (n != 0) parts += (parts.empty() ? "" : ", ") + Counted(n, one, many);
  };
  add(t.file_urls, "file:// URL decoded", "file:// URLs decoded");
  add(t.url_queries, "query or fragment of a file:// URL dropped",
      "queries or fragments of file:// URLs dropped");
  add(t.forward_slashes, "path with forward slashes", "paths with forward slashes");
  add(t.dotted, "relative name given .\\", "relative names given .\\");
  add(t.trimmed, "line with blanks trimmed", "lines with blanks trimmed");
  add(t.attributes, "#EXTINF: line without its attributes",
      "#EXTINF: lines without their attributes");
  add(t.rounded, "duration rounded", "durations rounded");
  add(t.bad_durations, "duration that is no number, written as -1",
      "durations that are no number, written as -1");
  add(t.huge_durations, "duration out of range, written as -1",
      "durations out of range, written as -1");
  std::string out = "plhost: " + file + ": " +
                    Counted(t.local_lines, "local media line", "local media lines") + ", " +
                    Counted(entries, "entry", "entries");
  if (left_out != 0) out += ", " + Counted(left_out, "line left out", "lines left out");
  out += "\n";
  if (!parts.empty()) out += "plhost: " + file + ": rewritten: " + parts + "\n";
  std::string dropped;
  // Neither kind is in left_out, as Adaptation reports them without raising that count; its
  // losses() adds up all three.
  if (t.network_urls != 0) {
    dropped =
        Counted(t.network_urls, "network URL", "network URLs") + " (the plug-in takes no URLs)";
  }
  if (t.other_lines != 0) {
    dropped += (dropped.empty() ? "" : ", ") + Counted(t.other_lines,
                                                       "'#' line other than #EXTM3U and #EXTINF:",
                                                       "'#' lines other than #EXTM3U and #EXTINF:");
  }
  if (!dropped.empty()) out += "plhost: " + file + ": left out: " + dropped + "\n";
  return out;
}

}  // namespace jek::plhost
