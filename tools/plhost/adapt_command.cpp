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

}  // namespace

int RunAdapt(const host::Plugin& plugin, const Options& options) {
  const std::string& in = options.files.at(0);
  const std::string& out = options.files.at(1);
  SetActivity("adapting " + Quoted(in) + " into " + Quoted(out));
  return ReplacingOut(in, out, [&](FileReplacement& replacement) {
    const auto report = [&](int64_t line, const std::string& message) {
      ReportLineError(in, line, message);
    };
    LineAdapter adapter;
    EntryWriter writer(plugin, host::ReadFlags{options.strip_ext, 1}, ExtensionOf(out),
                       replacement.output());
    int64_t left_out = 0;
    const auto leave_out = [&](int64_t line, const std::string& message) {
      report(line, message);
      ++left_out;
    };
    const auto lose_info = [&](const AdaptedEntry& info, const std::string& why) {
      leave_out(info.info_line, "left out: " + InfoText(info) + " of this #EXTINF: line, " + why);
    };
    // The plug-in's reader asks about each path as it comes; its
    // JEK_PL_Clear would empty the writer's text, so EntryWriter passes the
    // entries to the writer in batches between the questions.
    const auto on_line = [&](int64_t number, std::string_view line, std::string_view) {
      AdaptStep step = adapter.Feed(number, line);
      if (step.superseded) {
        lose_info(*step.superseded, "which the next one, on line " + std::to_string(number) +
                                        ", replaced before a media line took it");
      }
      if (step.kind == AdaptStep::Kind::kNetworkUrl) {
        report(number, "left out: a network URL (the plug-in takes no URLs)");
        return;
      }
      if (step.kind == AdaptStep::Kind::kDropped) {
        report(number, "left out: " + step.reason);
        return;
      }
      AdaptedEntry& entry = step.entry;
      if (step.kind == AdaptStep::Kind::kLeftOut) {
        leave_out(entry.line, "left out: " + step.reason);
        return;
      }
      if (step.kind != AdaptStep::Kind::kEntry) return;
      auto path = ExactAnsi(entry.path);
      if (const auto* error = std::get_if<AnsiLineError>(&path)) {
        leave_out(entry.line, error->message + ": left out");
        return;
      }
      const std::string& ansi_path = std::get<std::string>(path);
      const std::optional<std::string> derived = writer.DerivedTitle(ansi_path);
      if (!derived) {
        leave_out(entry.line, "left out: the plug-in takes no path from '" + entry.path + "'");
        return;
      }
      // A blank title is none: the entry gets the title the plug-in derives.
      if (entry.title && util::TrimBlanks(*entry.title).empty()) entry.title.reset();
      if (entry.title) {
        auto ansi_title = ExactAnsi(*entry.title);
        if (const auto* error = std::get_if<AnsiLineError>(&ansi_title)) {
          leave_out(entry.info_line, error->message + ": the title is left out");
        } else if (HoldsControlCharacter(*entry.title)) {
          leave_out(entry.info_line, "a control character in the title: the title is left out");
        } else {
          writer.Write(ansi_path, std::get<std::string>(ansi_title), entry.duration,
                       InfoLineWanted::kYes);
          return;
        }
      }
      // Without a title of its own, the entry is written as its path alone
      // and the plug-in derives the title when it reads it; a duration needs
      // an #EXTINF: line, so it gets the derived title with the marking
      // space.
      writer.Write(ansi_path, *derived, entry.duration,
                   entry.duration != -1 ? InfoLineWanted::kYes : InfoLineWanted::kNo);
    };
    try {
      DecodePlaylistFile(in, LineForm::kUtf8, options.progress, on_line,
                         [&](TextNotice notice, TextEncoding encoding) {
                           if (notice == TextNotice::kNulWithoutBom) throw NotText{};
                           WarnOfNotice(in, notice, encoding);
                         });
    } catch (const NotText&) {
      WriteErr("plhost: " + Quoted(in) +
               " holds NUL bytes and no byte order mark: it is no text playlist; " +
               replacement.Unchanged() + "\n");
      return kExitFailed;
    }
    if (const std::optional<AdaptedEntry> dangling = adapter.Finish()) {
      lose_info(*dangling, "which no media line follows");
    }
    writer.Flush();
    const int64_t written = writer.written();
    WriteErr(AdaptTallyText(in, adapter.tally(), written, left_out));
    RecordTotals(written, left_out + adapter.tally().network_urls + adapter.tally().other_lines);
    if (written == 0) {
      WriteErr("plhost: nothing to write: no local media line of " + Quoted(in) +
               " came through; " + replacement.Unchanged() + "\n");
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
    const AdaptTally& tally = adapter.tally();
    if (!replacement.CommitUnlessLossy(left_out + tally.network_urls + tally.other_lines,
                                       options.force)) {
      return kExitSomeFailed;
    }
    WriteErr("plhost: " + Counted(written, "entry", "entries") + " written to " + Quoted(out) +
             "\n");
    return left_out > 0 ? kExitSomeFailed : kExitOk;
  });
}

}  // namespace jek::plhost
