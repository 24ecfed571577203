/*
 * Follows a conversion line by line and reports what the output will lack. Feed gets each input
 * line with the entry made from it, if any; an #EXTINF: line waits in pending_ until the next
 * media line shows whether its title arrived. Losses found this way go through Lose to the tally
 * and the sink, and Summary words the totals. Lines must come in input order, and Finish must
 * follow the last one, or a waiting #EXTINF: line goes unreported.
 */
#include "host/plhost/conversion_audit.h"

#include <utility>

#include "host/plhost/info_line.h"
#include "host/text_codes.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

std::string Quoted(std::string_view ansi) { return "'" + host::ToUtf8(ansi, CP_ACP) + "'"; }

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The title the plug-in makes of an #EXTINF: title: it ends in one space.
std::string ExpectedTitle(std::string_view title) {
  std::string expected(title);
  if (expected.empty() || expected.back() != ' ') expected += ' ';
  return expected;
}

}  // namespace

ConversionAudit::ConversionAudit(uint8_t use_ext_inf, LossSink on_loss)
    : use_ext_inf_(use_ext_inf), on_loss_(std::move(on_loss)) {}

// `kind` picks the tally field to raise, so that each message is counted under its own heading.
void ConversionAudit::Lose(int64_t number, const std::string& message, int ConversionTally::*kind) {
  ++(tally_.*kind);
  on_loss_(number, message);
}

void ConversionAudit::Feed(int64_t number, std::string_view line, const Entry* entry, bool raised) {
  if (const std::optional<InfoLine> info = ParseInfoLine(line)) {
    if (entry != nullptr) {
      Lose(number,
           "the plug-in took this #EXTINF: line as a path (its title holds a backslash and a full "
           "stop)",
           &ConversionTally::info_as_paths);
    }
    // A second #EXTINF: line before any media line means that the first one reached no entry.
    CheckPending(nullptr);
    PendingInfo pending;
    pending.number = number;
    pending.has_title = info->title.has_value();
    // The texts are copied because the pending line is kept after this call, when `line` may be
    // gone.
    if (info->title) pending.title = std::string(*info->title);
    pending.duration = std::string(info->duration);
    pending.exact_marker = info->exact_marker;
    pending.raised = raised;
    pending_ = std::move(pending);
    return;
  }
  const std::string_view text = TrimBlanks(line);
  // Blank lines, like the '#' lines below, leave a waiting #EXTINF: line waiting.
  if (text.empty()) return;
  if (text.front() == '#') {
    if (entry != nullptr || text == "#EXTM3U") return;
    Lose(number, "not written: the writer writes no '#' line but #EXTM3U and #EXTINF:",
         &ConversionTally::other_lines);
    return;
  }
  // There is no return here: a dropped line also uses up the waiting #EXTINF: line, which may then
  // be reported as a second loss.
  if (entry == nullptr) {
    Lose(number, "dropped: the plug-in takes no path from this line",
         &ConversionTally::lines_dropped);
  }
  CheckPending(entry);
}

// `entry` is what the media line after the waiting #EXTINF: line gave (null
// for nothing, or when no media line came before the next #EXTINF: line or
// the end).
void ConversionAudit::CheckPending(const Entry* entry) {
  if (!pending_) return;
  const PendingInfo pending = std::move(*pending_);
  pending_.reset();
  const std::optional<int32_t> seconds = DurationSeconds(pending.duration);
  // A duration of -1 counts as none, so a line with -1 and no title has nothing to lose.
  const bool has_duration = seconds.has_value() && *seconds != -1;
  if (!pending.has_title && !has_duration) return;
  // The title alone decides: for "Song" the entry must hold "Song " with its space, and the
  // duration is not compared.
  if (entry != nullptr && !pending.raised && pending.has_title &&
      entry->title == ExpectedTitle(pending.title)) {
    return;
  }
  std::string what;
  if (pending.has_title) what = "the title " + Quoted(pending.title);
  if (has_duration) {
    what += std::string(what.empty() ? "the duration " : " and the duration ") +
            host::ToUtf8(pending.duration, CP_ACP);
  }
  std::string why;
  // The first cause that fits is given. The order matters: the last branch reads `entry`, which
  // the branch before it has found not to be null.
  if (use_ext_inf_ != 1) {
    why = "--use-extinf 0";
  } else if (!pending.exact_marker) {
    why = "the plug-in reads the marker only as #EXTINF: in capitals";
  } else if (pending.raised || !pending.has_title) {
    why = "the plug-in could not read the line";
  } else if (entry == nullptr) {
    why = "no entry follows it";
  } else {
    why = "the entry of line " + std::to_string(entry->line) + " has the title " +
          Quoted(entry->title);
  }
  Lose(pending.number, "not carried: " + what + " (" + why + ")", &ConversionTally::titles_lost);
}

void ConversionAudit::Finish() { CheckPending(nullptr); }

void ConversionAudit::NoteDecoding(int lines, bool not_text) noexcept {
  tally_.decoding += lines;
  if (not_text) tally_.not_text = 1;
}

std::string ConversionAudit::Summary(const std::string& file) const {
  if (tally_.Total() == 0) return {};
  std::string parts;
  // Kinds with no losses are left out: 2 dropped lines and 1 lost title give "2 lines not taken as
  // entries, 1 title or duration not carried".
  const auto add = [&](int n, const char* one, const char* many) {
    if (n == 0) return;
    parts += (parts.empty() ? "" : ", ") + Count(n, one, many);
  };
  add(tally_.lines_dropped, "line not taken as an entry", "lines not taken as entries");
  add(tally_.titles_lost, "title or duration not carried", "titles or durations not carried");
  add(tally_.info_as_paths, "#EXTINF: line taken as a path", "#EXTINF: lines taken as paths");
  add(tally_.other_lines, "other '#' line", "other '#' lines");
  add(tally_.decoding, "line changed in decoding", "lines changed in decoding");
  // This count is only ever 0 or 1, so the plural is never used.
  add(tally_.not_text, "input that is not text", "");
  return "plhost: " + file + ": the conversion drops or changes " + parts + "\n";
}

}  // namespace jek::plhost
