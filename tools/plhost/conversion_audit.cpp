/*
 * Compares each input line with the entry the plug-in gave for it and reports what the output will
 * lack. Feed sorts lines into #EXTINF:, blank, other '#' and media lines. An #EXTINF: line cannot
 * be judged at once, so it waits in pending_ until a media line, another #EXTINF: line or Finish
 * settles it through CheckPending. Losses found here go through Lose, which counts and reports
 * them; NoteDecoding only counts. Summary is complete only after Finish.
 */
#include "tools/plhost/conversion_audit.h"

#include <optional>
#include <utility>

#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/info_line.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// `ansi` (ANSI code page) in single quotes, in UTF-8.
std::string QuotedAnsi(std::string_view ansi) { return "'" + host::ToUtf8(ansi, CP_ACP) + "'"; }

// Whether `got` is the title the plug-in makes of the #EXTINF: title
// `title`: it ends in one space. Compared in place: this runs for every
// entry with a title.
bool IsTitleOf(std::string_view got, std::string_view title) noexcept {
  // A title already ending in a space must come back unchanged; any other gains exactly one, so
  // "Song" matches "Song " but not "Song". An empty title matches a single space.
  if (!title.empty() && title.back() == ' ') return got == title;
  return got.size() == title.size() + 1 && got.back() == ' ' && got.starts_with(title);
}

}  // namespace

ConversionAudit::ConversionAudit(uint8_t use_ext_inf, LossSink on_loss)
    : use_ext_inf_(use_ext_inf), on_loss_(std::move(on_loss)) {}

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
    // A line still waiting here met no media line, so it is settled before its place is taken.
    CheckPending(nullptr);
    // Assigned in place, so that the texts' buffers serve every line.
    pending_.number = number;
    pending_.has_title = info->title.has_value();
    pending_.title.assign(info->title.value_or(std::string_view()));
    pending_.duration.assign(info->duration);
    pending_.exact_marker = info->exact_marker;
    pending_.raised = raised;
    has_pending_ = true;
    return;
  }
  const std::string_view text = TrimBlanks(line);
  // A blank line leaves the waiting line in place; if the plug-in spent the title here, the
  // comparison at the next media line shows it.
  if (text.empty()) return;
  if (text.front() == '#') {
    // A '#' line that gave an entry was taken as a path, so its text is not lost.
    if (entry != nullptr || text == "#EXTM3U") return;
    Lose(number, "not written: the writer writes no '#' line but #EXTM3U and #EXTINF:",
         &ConversionTally::other_lines);
    return;
  }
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
  if (!has_pending_) return;
  // Cleared before anything is reported, so that a line is judged once even if the sink throws.
  has_pending_ = false;
  const PendingInfo& pending = pending_;
  const std::optional<int32_t> seconds = DurationSeconds(pending.duration);
  // A duration of -1 counts as none: a line with that and no title has nothing to lose.
  const bool has_duration = seconds.has_value() && *seconds != -1;
  if (!pending.has_title && !has_duration) return;
  // A matching title settles the duration too. Without a title, a duration counts as lost whatever
  // the entry holds.
  if (entry != nullptr && !pending.raised && pending.has_title &&
      IsTitleOf(entry->title, pending.title)) {
    return;
  }
  std::string what;
  if (pending.has_title) what = "the title " + QuotedAnsi(pending.title);
  if (has_duration) {
    what += std::string(what.empty() ? "the duration " : " and the duration ") +
            host::ToUtf8(pending.duration, CP_ACP);
  }
  std::string why;
  // The first cause that applies is given, so the order matters: the flag outranks the marker's
  // spelling, and the null test must come before the last branch reads the entry.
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
          QuotedAnsi(entry->title);
  }
  Lose(pending.number, "not carried: " + what + " (" + why + ")", &ConversionTally::titles_lost);
}

void ConversionAudit::Finish() { CheckPending(nullptr); }

void ConversionAudit::NoteDecoding(int lines, bool not_text) noexcept {
  tally_.decoding += lines;
  // Set rather than added, so repeated calls still count the input once.
  if (not_text) tally_.not_text = 1;
}

std::string ConversionAudit::Summary(const std::string& file) const {
  if (tally_.Total() == 0) return {};
  std::string parts;
  const auto add = [&](int n, const char* one, const char* many) {
    if (n == 0) return;
    parts += (parts.empty() ? "" : ", ") + Counted(n, one, many);
  };
  add(tally_.lines_dropped, "line not taken as an entry", "lines not taken as entries");
  add(tally_.titles_lost, "title or duration not carried", "titles or durations not carried");
  add(tally_.info_as_paths, "#EXTINF: line taken as a path", "#EXTINF: lines taken as paths");
  add(tally_.other_lines, "other '#' line", "other '#' lines");
  add(tally_.decoding, "line changed in decoding", "lines changed in decoding");
  // The plural may be empty because this count is never above 1.
  add(tally_.not_text, "input that is not text", "");
  return "plhost: " + file + ": the conversion drops or changes " + parts + "\n";
}

}  // namespace jek::plhost
