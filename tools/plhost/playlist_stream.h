/* SPDX-License-Identifier: MIT */
// plhost's reading loop: a playlist file read block by block, decoded, and
// passed to the plug-in line by line, each line and entry handed on as it
// comes, so that memory does not grow with the playlist.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <memory>

#include "host/playlist_loops.h"
#include "host/plugin_error.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/interruption.h"
#include "tools/plhost/line_tally.h"
#include "tools/plhost/playlist_text.h"
#include "tools/plhost/progress_line.h"

namespace jek::plhost {

// One line as the loop saw it, with all that a check of the conversion
// needs to know about it; the entry as a copy (host::Entry) or read in
// place (host::FetchedEntry).
template <class EntryOf>
struct ReadLineOf {
  int64_t number = 0;              // from 1, as the decoder counts them
  std::string_view ansi;           // the bytes the plug-in was given (ANSI code page)
  const EntryOf* entry = nullptr;  // the entry the plug-in made of it; null for none
  std::string_view problem;        // why its text did not convert exactly; empty when it did
  bool raised = false;             // the plug-in raised on it (reported)
};
using ReadLine = ReadLineOf<host::Entry>;

// Called for every line, in order; the views last until it returns.
using ReadLineHook = std::function<void(const ReadLine& line)>;

// Told what the decoder noticed about the file as a whole, and in which
// encoding it was read.
using NoticeHook = std::function<void(TextNotice notice, TextEncoding encoding)>;

// Reads `file` (UTF-8 name) block by block through a PlaylistDecoder giving
// lines in `form`, calling `on_line(number, text, problem)` for each line
// and `on_notice` for each notice. Shows progress on a console as
// `progress` says, updated after every block (the last too), stops at
// Ctrl-C. Throws FileError, Interrupted and what the hooks throw.
template <class LineSink>
void DecodePlaylistFile(const std::string& file, LineForm form, ProgressMode progress_mode,
                        LineSink&& on_line, const NoticeHook& on_notice) {
  constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  InputFile input(file);
  int64_t lines = 0;
  PlaylistDecoder* decoding = nullptr;
  PlaylistDecoder decoder(
      [&](int64_t number, std::string_view text, std::string_view problem) {
        lines = number;
        on_line(number, text, problem);
      },
      [&](TextNotice notice) { on_notice(notice, decoding->encoding()); }, form);
  decoding = &decoder;
  ProgressLine progress("reading '" + file + "'", input.size(), progress_mode);
  const std::unique_ptr<char[]> block(new char[kBlockSize]);
  uint64_t done = 0;
  while (const std::size_t got = input.Read(block.get(), kBlockSize)) {
    ThrowIfInterrupted();
    decoder.Feed(std::string_view(block.get(), got));
    done += got;
    progress.Update(done, lines);
  }
  decoder.Finish();
  ThrowIfInterrupted();
}

// The warning on standard error for `notice` about `file`. Throws
// FileError.
void WarnOfNotice(const std::string& file, TextNotice notice, TextEncoding encoding);

// One "FILE:LINE: message" line on standard error.
void ReportLineError(const std::string& file, int64_t line, const std::string& utf8);

// The report of a line whose call raised, as ReportLineError. Throws
// FileError.
void ReportRaisedLine(const std::string& file, int64_t line, const host::PluginException& error);

// StreamPlaylist with any hook, `on_line(const ReadLineOf<EntryOf>&)`, the
// entries as copies or read in place.
template <class EntryOf, class OnLine>
LineTally StreamPlaylistLines(const host::Plugin& plugin, host::ReadFlags flags,
                              const std::string& file, ProgressMode progress, OnLine&& on_line,
                              bool* failed, const NoticeHook& on_notice = nullptr) {
  host::PlaylistReader reader(plugin, ExtensionOf(file), flags);
  EntryOf entry;
  LineTally tally;
  DecodePlaylistFile(
      file, LineForm::kAnsi, progress,
      [&](int64_t number, std::string_view ansi, std::string_view problem) {
        if (!problem.empty()) {
          ReportLineError(file, number, std::string(problem));
          *failed = true;
        }
        bool taken = false;
        bool raised = false;
        try {
          taken = reader.Feed(ansi, number, entry);
        } catch (const host::PluginException& error) {
          ReportRaisedLine(file, number, error);
          *failed = true;
          raised = true;
        }
        tally.Count(ansi, taken);
        on_line(ReadLineOf<EntryOf>{number, ansi, taken ? &entry : nullptr, problem, raised});
      },
      [&](TextNotice notice, TextEncoding encoding) {
        WarnOfNotice(file, notice, encoding);
        // A byte order mark dropped inside the file changed no line.
        if (on_notice && notice != TextNotice::kInnerByteOrderMark) on_notice(notice, encoding);
      });
  return tally;
}

// Reads `file` (UTF-8 name; its extension passed to the plug-in) through
// `plugin` with `flags`, calling `on_line` for each line. Lines that did not
// convert exactly and lines whose call raised are reported on standard error
// as FILE:LINE: message and set *failed; so are the notices about the text
// (NUL bytes without a byte order mark, half a UTF-16 character), which
// also go to `on_notice` when there is one. Byte order marks inside the file
// are told on standard error only: they change no line. Shows progress on a console as
// `progress` says, stops at Ctrl-C. Returns the tally of lines. Throws
// FileError, Interrupted and what Plugin::Call and the hooks throw.
LineTally StreamPlaylist(const host::Plugin& plugin, host::ReadFlags flags, const std::string& file,
                         ProgressMode progress, const ReadLineHook& on_line, bool* failed,
                         const NoticeHook& on_notice = nullptr);

}  // namespace jek::plhost
