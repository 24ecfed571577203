// plhost's reading loop: a playlist file read block by block, decoded, and
// passed to the plug-in line by line, each line and entry handed on as it
// comes, so that memory does not grow with the playlist.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/playlist_loops.h"
#include "tools/plhost/line_tally.h"
#include "tools/plhost/playlist_text.h"

namespace jek::plhost {

// One line as the loop saw it, with all that a check of the conversion
// needs to know about it.
struct ReadLine {
  int64_t number = 0;                  // from 1, as the decoder counts them
  std::string_view ansi;               // the bytes the plug-in was given (ANSI code page)
  const host::Entry* entry = nullptr;  // the entry the plug-in made of it; null for none
  std::string_view problem;            // why its text did not convert exactly; empty when it did
  bool raised = false;                 // the plug-in raised on it (reported)
};

// Called for every line, in order; the views last until it returns.
using ReadLineHook = std::function<void(const ReadLine& line)>;

// Told what the decoder noticed about the file as a whole, and in which
// encoding it was read.
using NoticeHook = std::function<void(TextNotice notice, TextEncoding encoding)>;

// Reads `file` (UTF-8 name) block by block through a PlaylistDecoder giving
// lines in `form`, calling `on_line` for each line and `on_notice` for each
// notice. Shows progress on a console, stops at Ctrl-C. Throws FileError,
// Interrupted and what the hooks throw.
void DecodePlaylistFile(const std::string& file, LineForm form,
                        const PlaylistDecoder::LineSink& on_line, const NoticeHook& on_notice);

// The warning on standard error for `notice` about `file`. Throws
// FileError.
void WarnOfNotice(const std::string& file, TextNotice notice, TextEncoding encoding);

// Reads `file` (UTF-8 name; its extension passed to the plug-in) through
// `plugin` with `flags`, calling `on_line` for each line. Lines that did not
// convert exactly and lines whose call raised are reported on standard error
// as FILE:LINE: message and set *failed; so are the notices about the text
// (NUL bytes without a byte order mark, half a UTF-16 character), which
// also go to `on_notice` when there is one. Shows progress on a console,
// stops at Ctrl-C. Returns the tally of lines. Throws FileError,
// Interrupted and what Plugin::Call and the hooks throw.
LineTally StreamPlaylist(const host::Plugin& plugin, host::ReadFlags flags, const std::string& file,
                         const ReadLineHook& on_line, bool* failed,
                         const NoticeHook& on_notice = nullptr);

// One "FILE:LINE: message" line on standard error.
void ReportLineError(const std::string& file, int64_t line, const std::string& utf8);

}  // namespace jek::plhost
