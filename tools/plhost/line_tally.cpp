// SPDX-License-Identifier: MIT
#include "tools/plhost/line_tally.h"

#include "tools/plhost/console_output.h"

namespace jek::plhost {
namespace {

// Tells why a playlist gave few entries, judging each line by its bytes alone, with no look at the
// disk. LineTally::Count goes by each line and asks KindOf only about those the plug-in did not
// take. TallyReport then words the sums.
enum class LineKind {
  kNone,  // empty, a comment or an #EXTINF: line: never an entry
  kForwardSlashPath,
  kBareName,
  kUrl,
  kOther,
};

LineKind KindOf(std::string_view line) noexcept {
  // "#EXTINF:" counts wherever it stands, so a line with stray bytes ahead of it is left out too.
  if (line.empty() || line.front() == '#' || line.find("#EXTINF:") != std::string_view::npos) {
    return LineKind::kNone;
  }
  if (line.find("://") != std::string_view::npos) return LineKind::kUrl;
  if (line.find('/') != std::string_view::npos) return LineKind::kForwardSlashPath;
  // "song.mp3" is a bare name; "C:song.mp3" has a colon and falls to kOther.
  if (line.find_first_of("\\:") == std::string_view::npos &&
      line.find('.') != std::string_view::npos) {
    return LineKind::kBareName;
  }
  return LineKind::kOther;
}

}  // namespace

void LineTally::Count(std::string_view line, bool taken) noexcept {
  if (taken) {
    ++entries;
    return;
  }
  switch (KindOf(line)) {
    case LineKind::kNone:
      break;
    case LineKind::kForwardSlashPath:
      ++forward_slash_paths;
      break;
    case LineKind::kBareName:
      ++bare_names;
      break;
    case LineKind::kUrl:
      ++urls;
      break;
    case LineKind::kOther:
      ++other;
      break;
  }
}

std::string TallyReport(const std::string& file, const LineTally& tally) {
  std::string out = "plhost: " + ShownName(file) + ": " +
                    Counted(tally.entries, "line taken as an entry", "lines taken as entries");
  // Lines of kNone are in no sum, so a file of entries and comments ends here.
  if (tally.NotTaken() == 0) return out + "\n";
  out += ", " + Counted(tally.NotTaken(), "line not", "lines not") + ": " +
         Counted(tally.forward_slash_paths, "forward-slash path", "forward-slash paths") + ", " +
         Counted(tally.bare_names, "bare name", "bare names") + ", " +
         Counted(tally.urls, "URL", "URLs") + ", " + std::to_string(tally.other) + " other\n";
  out +=
      "plhost: the plug-in takes a line as a path only when it starts with a drive (C:\\) or "
      "holds a backslash and a full stop\n";
  return out;
}

}  // namespace jek::plhost
