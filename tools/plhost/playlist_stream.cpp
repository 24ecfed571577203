// SPDX-License-Identifier: MIT
#include "tools/plhost/playlist_stream.h"

#include <memory>

#include "host/plugin_error.h"
#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/interruption.h"
#include "tools/plhost/playlist_lines.h"
#include "tools/plhost/playlist_text.h"
#include "tools/plhost/progress_line.h"
#include "util/text_codes.h"

namespace jek::plhost {
// Reads a playlist through the plug-in and words on standard error what the user should know of
// it. StreamPlaylist leaves the reading to StreamPlaylistLines, with host::Entry as the kind of
// entry; the other functions only build messages. Those about one line begin with file and line
// number, those about the whole file with "plhost:".
void ReportLineError(const std::string& file, int64_t line, const std::string& utf8) {
  WriteErr(ShownName(file) + ":" + std::to_string(line) + ": " + utf8 + "\n");
}

void WarnOfNotice(const std::string& file, TextNotice notice, TextEncoding encoding) {
  if (notice == TextNotice::kNulWithoutBom) {
    WriteErr("plhost: warning: " + Quoted(file) +
             " holds NUL bytes and no byte order mark; it does not look like a text playlist\n");
  } else if (notice == TextNotice::kInnerByteOrderMark) {
    WriteErr("plhost: note: " + Quoted(file) +
             " holds byte order marks at the start of lines inside it, as playlists joined"
             " into one file do; they are dropped, not read as text\n");
  } else {
    // Takes every notice not named above, so a new TextNotice needs its own branch before this
    // one; only here does `encoding` matter.
    WriteErr("plhost: warning: " + Quoted(file) + " ends in half a " + EncodingName(encoding) +
             " character, which was dropped\n");
  }
}

void ReportRaisedLine(const std::string& file, int64_t line, const host::PluginException& error) {
  // The plug-in's message is in the ANSI code page, while ReportLineError takes UTF-8.
  ReportLineError(file, line, util::ToUtf8(error.Message(), CP_ACP));
}

LineTally StreamPlaylist(const host::Plugin& plugin, host::ReadFlags flags, const std::string& file,
                         ProgressMode progress, const ReadLineHook& on_line, bool* failed,
                         const NoticeHook& on_notice) {
  return StreamPlaylistLines<host::Entry>(plugin, flags, file, progress, on_line, failed,
                                          on_notice);
}

}  // namespace jek::plhost
