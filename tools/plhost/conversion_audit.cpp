// SPDX-License-Identifier: MIT
#include "tools/plhost/conversion_audit.h"

#include <optional>
#include <utility>

#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/info_line.h"
#include "util/ascii.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// `ansi` (ANSI code page) in single quotes, in UTF-8.
std::string QuotedAnsi(std::string_view ansi) { return "'" + util::ToUtf8(ansi, CP_ACP) + "'"; }

// A line of blanks only is no media line; the empty test also keeps front() from being called on
// an empty view.
bool IsMediaLine(std::string_view line) noexcept {
  const std::string_view text = util::TrimBlanks(line);
  return !text.empty() && text.front() != '#';
}

// "the title 'Song' and the duration 5": what the plug-in held, its title
// without the space it ends a title read from a line with.
std::string HeldText(const HeldInfo& held) {
  std::string_view title = held.title;
  if (title.ends_with(' ')) title.remove_suffix(1);
  std::string what = "the title " + QuotedAnsi(title);
  // -1 stands for no duration and is left out of the message.
  if (held.duration != -1) what += " and the duration " + std::to_string(held.duration);
  return what;
}

// "the title 'Song' and the duration 12.5": what an "#EXTINF:" line holds as
// other players read it; empty when it holds neither.
std::string InfoText(const InfoLine& info) {
  std::string what;
  if (info.title) what = "the title " + QuotedAnsi(*info.title);
  const std::optional<int32_t> seconds = DurationSeconds(info.duration);
  if (seconds && *seconds != -1) {
    // The duration is shown as the line writes it, so 12.5 stays 12.5; the parsed seconds only
    // decide whether there is one to show.
    what += std::string(what.empty() ? "the duration " : " and the duration ") +
            util::ToUtf8(info.duration, CP_ACP);
  }
  return what;
}

const char* const kDropped = "dropped: the plug-in takes no path from this line";

}  // namespace

ConversionAudit::ConversionAudit(uint8_t use_ext_inf, LossSink on_loss)
    : use_ext_inf_(use_ext_inf), on_loss_(std::move(on_loss)) {}

void ConversionAudit::Lose(int64_t number, const std::string& message,
                           int64_t ConversionTally::*kind) {
  // `kind` points to the tally field to raise. Counting comes before the sink, so a loss stays
  // counted even if the sink throws.
  ++(tally_.*kind);
  on_loss_(number, message);
}

void ConversionAudit::Feed(int64_t number, std::string_view line, const Entry* entry,
                           const HeldInfo& held, bool raised) {
  if (entry != nullptr) {
    // The line is in OUT as the entry's path; the reader's JEK_PL_Clear
    // emptied what the plug-in held.
    Settle(entry, {});
    // The baseline goes back to empty along with the plug-in. Otherwise a following line with the
    // same title and duration as the last one would look like no change and never wait.
    last_.title.clear();
    last_.duration = -1;
    return;
  }
  // A difference from the state after the previous line means that this line caused it. A line
  // repeating the held title and duration shows no difference: it goes to LoseLine, while the
  // earlier line goes on waiting.
  if (held.title != last_.title || held.duration != last_.duration) {
    // Assigned in place, so that the buffer serves every line.
    last_.title.assign(held.title);
    last_.duration = held.duration;
    const std::string at = "line " + std::to_string(number);
    // The earlier waiting line is settled before waiting_ is overwritten below, as its number and
    // title are needed for the message.
    Settle(nullptr, held.title.empty()  ? "the plug-in let it go at " + at
                    : IsMediaLine(line) ? at + ", which gave no entry, used it up"
                                        : at + " took its place before an entry came");
    // With an empty title nothing waits, even if the duration changed, and the line itself is then
    // told as lost by LoseLine.
    if (!held.title.empty()) {
      waiting_.number = number;
      waiting_.held.title.assign(held.title);
      waiting_.held.duration = held.duration;
      waiting_.media = IsMediaLine(line);
      has_waiting_ = true;
      return;
    }
  }
  LoseLine(number, line, raised);
}

void ConversionAudit::LoseLine(int64_t number, std::string_view line, bool raised) {
  const std::string_view text = util::TrimBlanks(line);
  // The match is exact after trimming: a header in lower case or with text behind it goes on to
  // the tests below.
  if (text.empty() || text == "#EXTM3U") return;
  if (text.front() != '#') {
    Lose(number, kDropped, &ConversionTally::lines_dropped);
    return;
  }
  const std::optional<InfoLine> info = ParseInfoLine(text);
  const std::string what = info ? InfoText(*info) : std::string();
  if (what.empty() && !raised) {
    Lose(number, "not written: the writer writes no '#' line but #EXTM3U and #EXTINF:",
         &ConversionTally::other_lines);
    return;
  }
  // The first reason that applies is given. Past the raised case `info` holds a value, because
  // without one `what` is empty and the line has returned above.
  std::string why;
  if (raised) {
    why = "the plug-in could not read the line";
  } else if (use_ext_inf_ != 1) {
    why = "--use-extinf 0";
  } else if (!info->exact_marker) {
    why = "the plug-in reads the marker only as #EXTINF: in capitals";
  } else if (has_waiting_) {
    why = "the plug-in holds the title of line " + std::to_string(waiting_.number) + " as it was";
  } else {
    why = "the plug-in took nothing from it";
  }
  // A title Song with duration 5 under flag 0 reads: not carried: the title 'Song' and the
  // duration 5 (--use-extinf 0).
  Lose(number, "not carried: " + (what.empty() ? why : what + " (" + why + ")"),
       &ConversionTally::titles_lost);
}

void ConversionAudit::Settle(const Entry* entry, const std::string& why) {
  if (!has_waiting_) return;
  // Only the flag is reset, so each waiting line is settled once; its data stays readable through
  // the reference below.
  has_waiting_ = false;
  const Waiting& waiting = waiting_;
  // Both must match exactly, a trailing space in the title included: the same title with duration
  // 5 held and -1 in the entry is a loss.
  if (entry != nullptr && entry->title == waiting.held.title &&
      entry->duration == waiting.held.duration) {
    return;
  }
  // A media line that changed the held title counts as a dropped line, not as a lost title.
  if (waiting.media) {
    Lose(waiting.number, kDropped, &ConversionTally::lines_dropped);
    return;
  }
  std::string reason = why;
  if (entry != nullptr) {
    reason = "the entry of line " + std::to_string(entry->line) + " has the title " +
             QuotedAnsi(entry->title) + " and the duration " + std::to_string(entry->duration);
  }
  Lose(waiting.number, "not carried: " + HeldText(waiting.held) + " (" + reason + ")",
       &ConversionTally::titles_lost);
}

// Needed after the last Feed, or a title still waiting there would be missing from the tally. A
// second call does nothing, as no line waits any more.
void ConversionAudit::Finish() { Settle(nullptr, "no entry follows it"); }

void ConversionAudit::NoteDecoding(int64_t lines, bool not_text) noexcept {
  tally_.decoding += lines;
  // Set rather than added, so that repeated calls leave it at 1.
  if (not_text) tally_.not_text = 1;
}

std::string LossSummary(const std::string& file, const ConversionTally& tally) {
  if (tally.Total() == 0) return {};
  std::string parts;
  const auto add = [&](int64_t n, const char* one, const char* many) {
    if (n == 0) return;
    parts += (parts.empty() ? "" : ", ") + Counted(n, one, many);
  };
  add(tally.lines_dropped, "line not taken as an entry", "lines not taken as entries");
  add(tally.titles_lost, "title or duration not carried", "titles or durations not carried");
  add(tally.other_lines, "other '#' line", "other '#' lines");
  add(tally.decoding, "line changed in decoding", "lines changed in decoding");
  // NoteDecoding sets this count to 1 at most, so the empty plural is not reached with its tally.
  add(tally.not_text, "input that is not text", "");
  return "plhost: " + file + ": the conversion drops or changes " + parts + "\n";
}

}  // namespace jek::plhost
