// SPDX-License-Identifier: MIT
#include "tools/plhost/adapt_command.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/playlist_loops.h"
#include "host/plugin_error.h"
#include "host/windows_api.h"
#include "tools/plhost/activity.h"
#include "tools/plhost/adapt.h"
#include "tools/plhost/adapt_report.h"
#include "tools/plhost/ansi_line.h"
#include "tools/plhost/commands.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/control_characters.h"
#include "tools/plhost/entry_writer.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_replacement.h"
#include "tools/plhost/info_line.h"
#include "tools/plhost/playlist_lines.h"
#include "tools/plhost/playlist_stream.h"
#include "tools/plhost/playlist_text.h"
#include "tools/plhost/worker_link.h"
#include "util/ascii.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// What an #EXTINF: line held: "the title 'Song' and the duration 5".
std::string InfoText(const AdaptedEntry& info) {
  std::string parts;
  if (info.title && !util::TrimBlanks(*info.title).empty())
    parts = "the title '" + *info.title + "'";
  if (info.duration != -1) {
    parts += (parts.empty() ? "" : " and ") + std::string("the duration ") +
             std::to_string(info.duration);
  }
  return parts;
}

// A file with NUL bytes and no byte order mark: adapt stops at once.
struct NotText {};

// One adaptation of the playlist `in` into the entries of `out`: the lines
// fed in order, each entry written or left out with a message on the line
// it came from. `plugin` and `output` must outlive it.
class Adaptation {
 public:
  Adaptation(const host::Plugin& plugin, const Options& options, const std::string& in,
             const std::string& out, BufferedOutput& output)
      : in_(in), writer_(plugin, host::ReadFlags{options.strip_ext, 1}, ExtensionOf(out), output) {}

  // Line `number` of IN, UTF-8 without its line break. The plug-in's reader
  // asks about each path as it comes; its JEK_PL_Clear would empty the
  // writer's text, so EntryWriter passes the entries to the writer in
  // batches between the questions.
  void Take(int64_t number, std::string_view line) {
    AdaptStep step = adapter_.Feed(number, line);
    if (step.superseded) {
      LoseInfo(*step.superseded, "which the next one, on line " + std::to_string(number) +
                                     ", replaced before a media line took it");
    }
    switch (step.kind) {
      case AdaptStep::Kind::kNetworkUrl:
        Report(number, "left out: a network URL (the plug-in takes no URLs)");
        return;
      case AdaptStep::Kind::kDropped:
        Report(number, "left out: " + step.reason);
        return;
      case AdaptStep::Kind::kLeftOut:
        LeaveOut(step.entry.line, "left out: " + step.reason);
        return;
      case AdaptStep::Kind::kEntry:
        WriteEntry(step.entry);
        return;
      case AdaptStep::Kind::kNothing:
        return;
    }
  }

  // At the end of IN: the #EXTINF: line no media line took is lost, and
  // what the writer holds is written.
  void Finish() {
    if (const std::optional<AdaptedEntry> dangling = adapter_.Finish()) {
      LoseInfo(*dangling, "which no media line follows");
    }
    writer_.Flush();
  }

  const AdaptTally& tally() const noexcept { return adapter_.tally(); }
  int64_t written() const noexcept { return writer_.written(); }
  int64_t left_out() const noexcept { return left_out_; }
  // Every line that did not come through: those left out, the network URLs
  // and the dropped '#' lines.
  int64_t losses() const noexcept { return left_out_ + tally().network_urls + tally().other_lines; }

 private:
  void Report(int64_t line, const std::string& message) const {
    ReportLineError(in_, line, message);
  }

  void LeaveOut(int64_t line, const std::string& message) {
    Report(line, message);
    ++left_out_;
  }

  void LoseInfo(const AdaptedEntry& info, const std::string& why) {
    LeaveOut(info.info_line, "left out: " + InfoText(info) + " of this #EXTINF: line, " + why);
  }

  // Writes `entry`, or leaves it out when its path has no exact ANSI form or
  // the plug-in takes none from it.
  void WriteEntry(AdaptedEntry& entry) {
    auto path = ExactAnsi(entry.path);
    if (const auto* error = std::get_if<AnsiLineError>(&path)) {
      LeaveOut(entry.line, error->message + ": left out");
      return;
    }
    const std::string& ansi_path = std::get<std::string>(path);
    const std::optional<std::string> derived = writer_.DerivedTitle(ansi_path);
    if (!derived) {
      LeaveOut(entry.line, "left out: the plug-in takes no path from '" + entry.path + "'");
      return;
    }
    // A blank title is none: the entry gets the title the plug-in derives.
    if (entry.title && util::TrimBlanks(*entry.title).empty()) entry.title.reset();
    if (entry.title && WriteWithTitle(entry, ansi_path)) return;
    // Without a title of its own, the entry is written as its path alone
    // and the plug-in derives the title when it reads it; a duration needs
    // an #EXTINF: line, so it gets the derived title with the marking
    // space.
    writer_.Write(ansi_path, *derived, entry.duration,
                  entry.duration != -1 ? InfoLineWanted::kYes : InfoLineWanted::kNo);
  }

  // Writes `entry` at `ansi_path` with its own title; false, the title left
  // out, when the title has no exact ANSI form or holds a control character.
  bool WriteWithTitle(const AdaptedEntry& entry, const std::string& ansi_path) {
    auto ansi_title = ExactAnsi(*entry.title);
    if (const auto* error = std::get_if<AnsiLineError>(&ansi_title)) {
      LeaveOut(entry.info_line, error->message + ": the title is left out");
      return false;
    }
    if (HoldsControlCharacter(*entry.title)) {
      LeaveOut(entry.info_line, "a control character in the title: the title is left out");
      return false;
    }
    writer_.Write(ansi_path, std::get<std::string>(ansi_title), entry.duration,
                  InfoLineWanted::kYes);
    return true;
  }

  const std::string& in_;
  LineAdapter adapter_;
  EntryWriter writer_;
  int64_t left_out_ = 0;
};

// Feeds every line of `in` to `adaptation`, warning of what its text says
// of itself; false, nothing more read, for a file that is no text.
bool ReadInto(Adaptation& adaptation, const std::string& in, ProgressMode progress) {
  try {
    DecodePlaylistFile(
        in, LineForm::kUtf8, progress,
        [&](int64_t number, std::string_view line, std::string_view) {
          adaptation.Take(number, line);
        },
        [&](TextNotice notice, TextEncoding encoding) {
          if (notice == TextNotice::kNulWithoutBom) throw NotText{};
          WarnOfNotice(in, notice, encoding);
        });
  } catch (const NotText&) {
    return false;
  }
  return true;
}

// After the whole of `in` is adapted: its tally, then OUT replaced when
// something came through and nothing was lost that `force` does not allow.
// The exit status.
int Conclude(const Adaptation& adaptation, const std::string& in, const std::string& out,
             FileReplacement& replacement, bool force) {
  const int64_t written = adaptation.written();
  WriteErr(AdaptTallyText(in, adaptation.tally(), written, adaptation.left_out()));
  RecordTotals(written, adaptation.losses());
  if (written == 0) {
    WriteErr("plhost: nothing to write: no local media line of " + Quoted(in) + " came through; " +
             replacement.Unchanged() + "\n");
    return kExitFailed;
  }
  if (replacement.output().appended() == 0) {
    WriteErr("plhost: the plug-in wrote nothing for " + Quoted(out) +
             " (it writes only its own extensions); " + replacement.Unchanged() + "\n");
    return kExitFailed;
  }
  // Network URLs and dropped '#' lines are losses too: an existing OUT is
  // replaced with less only when asked for. A new OUT gets exit status 1
  // only for a local media line or a title left out.
  if (!replacement.CommitUnlessLossy(adaptation.losses(), force)) return kExitSomeFailed;
  WriteErr("plhost: " + Counted(written, "entry", "entries") + " written to " + Quoted(out) + "\n");
  return adaptation.left_out() > 0 ? kExitSomeFailed : kExitOk;
}

}  // namespace

int RunAdapt(const host::Plugin& plugin, const Options& options) {
  const std::string& in = options.files.at(0);
  const std::string& out = options.files.at(1);
  SetActivity("adapting " + Quoted(in) + " into " + Quoted(out));
  return ReplacingOut(in, out, [&](FileReplacement& replacement) {
    Adaptation adaptation(plugin, options, in, out, replacement.output());
    if (!ReadInto(adaptation, in, options.progress)) {
      WriteErr("plhost: " + Quoted(in) +
               " holds NUL bytes and no byte order mark: it is no text playlist; " +
               replacement.Unchanged() + "\n");
      return kExitFailed;
    }
    adaptation.Finish();
    return Conclude(adaptation, in, out, replacement, options.force);
  });
}

}  // namespace jek::plhost
