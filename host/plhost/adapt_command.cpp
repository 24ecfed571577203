/*
 * Turns a playlist from another player into one written by the plug-in. The input is decoded to
 * UTF-8 lines, a LineAdapter makes entries of them, and each entry's path is converted to the ANSI
 * code page and tried on the plug-in's reader before the entry goes to its writer. The written
 * text gathers in memory, and the output file is replaced only after the whole input went through
 * and the checks at the end passed. The counts of entries written and items left out steer those
 * checks and the exit status.
 */
#include "host/plhost/adapt_command.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/playlist_loops.h"
#include "host/plhost/adapt.h"
#include "host/plhost/ansi_line.h"
#include "host/plhost/commands.h"
#include "host/plhost/console_output.h"
#include "host/plhost/file_io.h"
#include "host/plhost/playlist_lines.h"
#include "host/plhost/replace_guard.h"
#include "host/plugin_error.h"
#include "host/text_codes.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

// The lines of a playlist file as UTF-8.
struct Utf8Lines {
  std::vector<std::string> lines;
  const char* encoding = "UTF-8";
  bool not_text = false;  // NUL bytes and no byte order mark
};

// Picks the encoding by a UTF-16 mark, then a UTF-8 mark, then the content. The NUL test has to
// come before the UTF-8 test, because a NUL byte is itself valid UTF-8.
Utf8Lines DecodeUtf8Lines(std::string_view bytes) {
  Utf8Lines out;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool big_endian = bytes.starts_with("\xFE\xFF");
    out.encoding = big_endian ? "UTF-16 BE" : "UTF-16 LE";
    bytes.remove_prefix(2);
    // Halving rounds down, which keeps 2 * i + 1 inside the bytes: 7 bytes give 3 units.
    std::wstring wide(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
      // Without the cast a byte such as 0xE9 could be negative and fill the upper half of the
      // unit. Little endian 41 04 becomes 0x04 << 8 | 0x41 = 0x0441, and big endian 04 41 gives
      // the same.
      const auto first = static_cast<unsigned char>(bytes[2 * i]);
      const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
      wide[i] = static_cast<wchar_t>(big_endian ? first << 8 | second : second << 8 | first);
    }
    for (std::wstring_view line : SplitLines(std::wstring_view(wide))) {
      out.lines.push_back(host::WideToUtf8(line));
    }
    return out;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  } else if (bytes.find('\0') != std::string_view::npos) {
    out.not_text = true;
    return out;
  } else if (!IsUtf8(bytes)) {
    out.encoding = "ANSI";
  }
  // The string_view makes this compare characters, not pointers.
  const bool ansi = std::string_view(out.encoding) == "ANSI";
  for (std::string_view line : SplitLines(bytes)) {
    out.lines.push_back(ansi ? host::ToUtf8(line, CP_ACP) : std::string(line));
  }
  return out;
}

// Just 1 takes the singular, so zero reads "0 entries written".
std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "plhost: IN: ..." lines: what was met, rewritten and left out.
std::string TallyText(const std::string& file, const AdaptTally& t, int written, int left_out) {
  std::string parts;
  // Skips zero counts, so that parts stays empty, and its line is not printed, when nothing was
  // rewritten.
  const auto add = [&](int n, const char* one, const char* many) {
    if (n != 0) parts += (parts.empty() ? "" : ", ") + Count(n, one, many);
  };
  add(t.file_urls, "file:// URL decoded", "file:// URLs decoded");
  add(t.forward_slashes, "path with forward slashes", "paths with forward slashes");
  add(t.dotted, "relative name given .\\", "relative names given .\\");
  add(t.trimmed, "line with blanks trimmed", "lines with blanks trimmed");
  add(t.attributes, "#EXTINF: line without its attributes",
      "#EXTINF: lines without their attributes");
  add(t.rounded, "duration rounded", "durations rounded");
  add(t.bad_durations, "duration that is no number, written as -1",
      "durations that are no number, written as -1");
  std::string out = "plhost: " + file + ": " +
                    Count(t.local_lines, "local media line", "local media lines") + ", " +
                    Count(written, "entry written", "entries written");
  if (left_out != 0) out += ", " + Count(left_out, "line left out", "lines left out");
  out += "\n";
  if (!parts.empty()) out += "plhost: " + file + ": rewritten: " + parts + "\n";
  std::string dropped;
  if (t.network_urls != 0) {
    dropped = Count(t.network_urls, "network URL", "network URLs") + " (the plug-in takes no URLs)";
  }
  if (t.other_lines != 0) {
    dropped += (dropped.empty() ? "" : ", ") + Count(t.other_lines,
                                                     "'#' line other than #EXTM3U and #EXTINF:",
                                                     "'#' lines other than #EXTM3U and #EXTINF:");
  }
  if (!dropped.empty()) out += "plhost: " + file + ": left out: " + dropped + "\n";
  return out;
}

}  // namespace

int RunAdapt(const host::Plugin& plugin, const Options& options) {
  const std::string& in = options.files.at(0);
  const std::string& out = options.files.at(1);
  // The input is decoded into memory before anything is written, which lets both names mean the
  // same file.
  const Utf8Lines input = DecodeUtf8Lines(ReadWholeFile(in));
  if (input.not_text) {
    WriteErr("plhost: '" + in +
             "' holds NUL bytes and no byte order mark: it is no text playlist; '" + out +
             "' left as it was\n");
    return kExitFailed;
  }
  const auto report = [&](int64_t line, const std::string& message) {
    WriteErr(in + ":" + std::to_string(line) + ": " + message + "\n");
  };
  LineAdapter adapter;
  host::PlaylistReader reader(plugin, ".m3u", host::ReadFlags{options.strip_ext, 1});
  host::PlaylistWriter writer(plugin, ExtensionOf(out));
  std::string text;
  int written = 0;
  int left_out = 0;
  int64_t number = 0;
  for (const std::string& line : input.lines) {
    ++number;
    // Lines that give no entry must be fed too, in file order: the adapter keeps the tally
    // reported after the loop.
    AdaptStep step = adapter.Feed(number, line);
    if (step.kind != AdaptStep::Kind::kEntry) continue;
    AdaptedEntry& entry = step.entry;
    auto path = ExactAnsi(entry.path);
    if (const auto* error = std::get_if<AnsiLineError>(&path)) {
      report(entry.line, error->message + ": left out");
      ++left_out;
      continue;
    }
    const std::string& ansi_path = std::get<std::string>(path);
    // A trial read: it shows whether the plug-in takes the path, and gives the title used below
    // when the entry has none. What gets written is ansi_path, not read.path.
    host::Entry read;
    bool taken = false;
    // A PluginException costs this one line; any other exception ends the command before the
    // output is touched.
    try {
      taken = reader.Feed(ansi_path, entry.line, read);
    } catch (const host::PluginException&) {
      taken = false;
    }
    if (!taken) {
      report(entry.line, "left out: the plug-in takes no path from '" + entry.path + "'");
      ++left_out;
      continue;
    }
    std::string title;
    if (entry.title) {
      auto ansi_title = ExactAnsi(*entry.title);
      if (const auto* error = std::get_if<AnsiLineError>(&ansi_title)) {
        report(entry.info_line, error->message + ": the title is left out");
        // Counts the lost title although the entry is still written, so one media line can add to
        // both written and left_out.
        ++left_out;
      } else {
        title = std::get<std::string>(std::move(ansi_title));
        // "Song" becomes "Song ". An empty title becomes a single space, so the test below does
        // not replace it with the derived one.
        if (title.empty() || title.back() != ' ') title += ' ';
      }
    }
    // Without a title of its own, the entry is written as its path alone and
    // the plug-in derives the title when it reads it; a duration needs an
    // #EXTINF: line, so it gets the derived title with the marking space.
    if (title.empty()) title = entry.duration != -1 ? read.title + " " : read.title;
    writer.Add(ansi_path, title, entry.duration);
    // Take appends to text and clears the plug-in's own text, so each entry starts from an empty
    // one.
    writer.Take(text);
    ++written;
  }
  WriteErr(TallyText(in, adapter.tally(), written, left_out));
  // Entries were handed over but no text came back; without this test an empty text would go on to
  // replace the output.
  if (written > 0 && text.empty()) {
    WriteErr("plhost: the plug-in wrote nothing for '" + out + "' (it writes only its own " +
             "extensions); it was left as it was\n");
    return kExitFailed;
  }
  if (written == 0) {
    WriteErr("plhost: nothing to write: no local media line of '" + in + "' came through; '" + out +
             "' left as it was\n");
    return kExitFailed;
  }
  // Network URLs count as losses here but not in the exit status below: with 2 URLs skipped and
  // nothing else lost, an existing file needs options.force, yet the result is 0 once it is
  // written.
  if (!MayReplace(out, left_out + adapter.tally().network_urls, options.force)) {
    return kExitSomeFailed;
  }
  ReplaceFileSafely(out, text);
  return left_out > 0 ? kExitSomeFailed : kExitOk;
}

}  // namespace jek::plhost
