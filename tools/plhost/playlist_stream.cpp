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
namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

}  // namespace

void ReportLineError(const std::string& file, int64_t line, const std::string& utf8) {
  WriteErr(ShownName(file) + ":" + std::to_string(line) + ": " + utf8 + "\n");
}

void WarnOfNotice(const std::string& file, TextNotice notice, TextEncoding encoding) {
  if (notice == TextNotice::kNulWithoutBom) {
    WriteErr("plhost: warning: " + Quoted(file) +
             " holds NUL bytes and no byte order mark; it does not look like a text playlist\n");
  } else {
    WriteErr("plhost: warning: " + Quoted(file) + " ends in half a " + EncodingName(encoding) +
             " character, which was dropped\n");
  }
}

void DecodePlaylistFile(const std::string& file, LineForm form,
                        const PlaylistDecoder::LineSink& on_line, const NoticeHook& on_notice) {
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
  ProgressLine progress("reading '" + file + "'", input.size());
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

LineTally StreamPlaylist(const host::Plugin& plugin, host::ReadFlags flags, const std::string& file,
                         const ReadLineHook& on_line, bool* failed, const NoticeHook& on_notice) {
  host::PlaylistReader reader(plugin, ExtensionOf(file), flags);
  host::Entry entry;
  LineTally tally;
  DecodePlaylistFile(
      file, LineForm::kAnsi,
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
          ReportLineError(file, number, host::ToUtf8(error.Message(), CP_ACP));
          *failed = true;
          raised = true;
        }
        tally.Count(ansi, taken);
        on_line(ReadLine{number, ansi, taken ? &entry : nullptr, problem, raised});
      },
      [&](TextNotice notice, TextEncoding encoding) {
        WarnOfNotice(file, notice, encoding);
        if (on_notice) on_notice(notice, encoding);
      });
  return tally;
}

}  // namespace jek::plhost
