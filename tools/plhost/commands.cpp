// SPDX-License-Identifier: MIT
#include "tools/plhost/commands.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "host/host_text.h"
#include "host/playlist_loops.h"
#include "host/version_resource.h"
#include "host/windows_api.h"
#include "tools/plhost/activity.h"
#include "tools/plhost/buffered_output.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/conversion_audit.h"
#include "tools/plhost/entry_format.h"
#include "tools/plhost/entry_input.h"
#include "tools/plhost/entry_line.h"
#include "tools/plhost/entry_writer.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_replacement.h"
#include "tools/plhost/held_info_probe.h"
#include "tools/plhost/interruption.h"
#include "tools/plhost/line_tally.h"
#include "tools/plhost/playlist_lines.h"
#include "tools/plhost/playlist_stream.h"
#include "tools/plhost/progress_line.h"
#include "tools/plhost/worker_link.h"
#include "util/ascii.h"
#include "util/console.h"
#include "util/hex.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

using host::HostText;
using host::PluginExports;

// The identity texts are Windows-1251 whatever the machine's code page.
constexpr uint32_t kIdentityCodePage = 1251;

std::string VersionText(DWORD ms, DWORD ls) {
  return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." +
         std::to_string(HIWORD(ls)) + "." + std::to_string(LOWORD(ls));
}

// Paragraphs separated by CR CR, each on lines of its own, indented.
std::string Paragraphs(const std::string& utf8) {
  std::string out = "  ";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // The second CR is skipped by the extra ++i, so "a\r\rb" becomes two indented lines. A single
    // CR, also one left over from three or standing at the end, is copied as it is.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\r') {
      out += "\n  ";
      ++i;
    } else {
      out += utf8[i];
    }
  }
  return out + "\n";
}

// `fn` selects the export to call, which delivers its text through the char** of a HostText made
// with the manager's functions. The bytes are copied into a std::string while that HostText is
// still alive, and stay in the plug-in's encoding.
std::string RawIdentityText(const host::Plugin& plugin,
                            void (__stdcall* PluginExports::*fn)(char**)) {
  HostText text(plugin.Manager()->Functions());
  plugin.Call(fn, text.Var());
  return std::string(text.View());
}

// The same for exports that take a format number, counted from 1. ReadsExtension compares these
// raw bytes; what is shown to the user goes through FormatText.
std::string RawFormatText(const host::Plugin& plugin,
                          void (__stdcall* PluginExports::*fn)(char**, uint32_t), uint32_t format) {
  HostText text(plugin.Manager()->Functions());
  plugin.Call(fn, text.Var(), format);
  return std::string(text.View());
}

std::string IdentityText(const host::Plugin& plugin, void (__stdcall* PluginExports::*fn)(char**)) {
  return util::ToUtf8(RawIdentityText(plugin, fn), kIdentityCodePage);
}

std::string FormatText(const host::Plugin& plugin,
                       void (__stdcall* PluginExports::*fn)(char**, uint32_t), uint32_t format) {
  return util::ToUtf8(RawFormatText(plugin, fn, format), kIdentityCodePage);
}

uint32_t FormatCount(const host::Plugin& plugin) {
  // Just the low byte is the count: a return value of 0x00001203 means 3 formats. Without the
  // mask, anything in the upper bits would send the loops over formats far past the last one.
  return plugin.Call(&PluginExports::Count) & 0xFF;
}

// The file patterns of the plug-in's formats ("*.M3U; *.XYZ").
std::string Patterns(const host::Plugin& plugin) {
  std::string out;
  // Formats are numbered from 1 to the count inclusive. With no formats the result is empty, which
  // ReportExtension words differently.
  for (uint32_t format = 1; format <= FormatCount(plugin); ++format) {
    if (!out.empty()) out += "; ";
    out += FormatText(plugin, &PluginExports::Ext, format);
  }
  return out;
}

// Whether one of the plug-in's patterns ("*.M3U") covers `extension`; the
// plug-in ignores case (of ASCII letters) in extensions.
bool ReadsExtension(const host::Plugin& plugin, std::string_view extension) {
  for (uint32_t format = 1; format <= FormatCount(plugin); ++format) {
    const std::string pattern = RawFormatText(plugin, &PluginExports::Ext, format);
    // Drops the star and compares the rest, so "*.M3U" covers ".m3u"; `extension` must therefore
    // bring its dot. A bare "*" covers nothing, and a file without an extension matches no
    // pattern, since at least one character is left to compare.
    if (pattern.size() > 1 && pattern.front() == '*' &&
        util::AsciiLower(pattern.substr(1)) == util::AsciiLower(extension)) {
      return true;
    }
  }
  return false;
}

// A message for a file whose extension the plug-in does not handle.
void ReportExtension(const host::Plugin& plugin, const std::string& file, const char* verb) {
  const std::string_view extension = ExtensionOf(file);
  const std::string named =
      extension.empty() ? "has no extension" : "has the extension '" + std::string(extension) + "'";
  const std::string patterns = Patterns(plugin);
  // `verb` completes the sentence for either direction, as in "the plug-in reads only *.M3U
  // playlists" or "the plug-in writes only *.M3U playlists".
  WriteErr("plhost: " + Quoted(file) + " " + named + "; the plug-in " + verb + " " +
           (patterns.empty() ? std::string("no playlists: it names no file pattern")
                             : "only " + patterns + " playlists") +
           "\n");
}

std::string VersionSection(const std::string& plugin_path) {
  std::string out = "version resource:\n";
  const host::VersionResource version = host::ReadVersionResource(util::Utf8ToWide(plugin_path));
  const VS_FIXEDFILEINFO& f = version.fixed;
  out += "  file version     " + VersionText(f.dwFileVersionMS, f.dwFileVersionLS) + "\n";
  out += "  product version  " + VersionText(f.dwProductVersionMS, f.dwProductVersionLS) + "\n";
  out += "  flags mask 0x" + util::Hex(f.dwFileFlagsMask, 2) + ", flags 0x" +
         util::Hex(f.dwFileFlags, 2) + ", OS 0x" + util::Hex(f.dwFileOS, 8) + ", type " +
         std::to_string(f.dwFileType) + "\n";
  for (const auto& [language, code_page] : version.translations) {
    out += "  translation      language 0x" + util::Hex(language, 4) + ", code page " +
           std::to_string(code_page) + "\n";
  }
  for (const auto& [key, value] : version.strings) {
    out += "  " + util::WideToUtf8(key) + " = " + util::WideToUtf8(value) + "\n";
  }
  return out;
}

// Whether the plug-in reads `file`'s extension; reported when it does not.
bool ReadsFile(const host::Plugin& plugin, const std::string& file, const char* verb) {
  // Judges by the name alone, so it also serves for an OUT that does not exist yet.
  if (ReadsExtension(plugin, ExtensionOf(file))) return true;
  ReportExtension(plugin, file, verb);
  return false;
}

host::ReadFlags FlagsOf(const Options& options) {
  return host::ReadFlags{options.strip_ext, options.use_ext_inf};
}

// Streams the entries of `file` into `writer` (a JsonWriter or a
// TableWriter) and finishes it; the tally of lines.
template <class Writer>
LineTally PrintEntries(const host::Plugin& plugin, const Options& options, const std::string& file,
                       Writer& writer, bool* failed) {
  const LineTally tally = StreamPlaylistLines<host::FetchedEntry>(
      plugin, FlagsOf(options), file, options.progress,
      [&](const ReadLineOf<host::FetchedEntry>& line) {
        if (line.entry != nullptr) writer.Add(*line.entry);
      },
      failed);
  writer.Finish();
  return tally;
}

}  // namespace

int RunVersion(const std::string& plugin_path, const std::optional<std::string>& unloadable) {
  BufferedOutput& out = StandardOutput();
  out.Append("plhost " JEK_PLHOST_VERSION "\n");
  // Flushed before the plug-in is looked at, so that plhost's own version is shown even when one
  // of the errors below ends the command.
  out.Flush();
  // When set, holds the reason why the plug-in could not be loaded; it goes into the message and
  // the file's resource is not tried.
  if (unloadable) {
    throw FileError("cannot read the version of the plug-in " + Quoted(plugin_path) + ": " +
                    *unloadable);
  }
  host::VersionResource version;
  try {
    version = host::ReadVersionResource(FileApiPath(plugin_path));
  } catch (const std::runtime_error& error) {
    // The host library's own words ("the file has no version resource").
    throw FileError("cannot read the version of the plug-in " + Quoted(plugin_path) + ": " +
                    error.what());
  }
  const VS_FIXEDFILEINFO& f = version.fixed;
  out.Append("plug-in " + Quoted(plugin_path) + " " +
             VersionText(f.dwFileVersionMS, f.dwFileVersionLS) + "\n");
  out.Flush();
  return kExitOk;
}

int RunInfo(const host::Plugin& plugin, const std::string& plugin_path) {
  std::string out = "plug-in: " + plugin_path + "\n";
  out += "description: " + IdentityText(plugin, &PluginExports::DllInfo) + "\n";
  const uint32_t count = FormatCount(plugin);
  out += "formats: " + std::to_string(count) + "\n";
  for (uint32_t format = 1; format <= count; ++format) {
    out += "  " + std::to_string(format) + ": " + FormatText(plugin, &PluginExports::Ext, format) +
           "  " + FormatText(plugin, &PluginExports::ExtInfo, format) + "\n";
  }
  out += "about:\n" + Paragraphs(IdentityText(plugin, &PluginExports::About));
  out += "info:\n" + Paragraphs(IdentityText(plugin, &PluginExports::Info));
  std::string unreadable;
  try {
    out += VersionSection(plugin_path);
  } catch (const std::runtime_error& error) {
    // The texts are shown all the same; what is missing is said, naming the
    // file, as --version says it.
    unreadable = error.what();
  }
  WriteOut(out);
  if (unreadable.empty()) return kExitOk;
  WriteErr("plhost: cannot read the version of the plug-in " + Quoted(plugin_path) + ": " +
           unreadable + "\n");
  return kExitSomeFailed;
}

int RunRead(const host::Plugin& plugin, const Options& options) {
  const std::string& file = options.files.at(0);
  if (!ReadsFile(plugin, file, "reads")) return kExitSomeFailed;
  SetActivity("reading " + Quoted(file));
  BufferedOutput& out = StandardOutput();
  bool failed = false;
  LineTally tally;
  if (options.json) {
    JsonWriter json(out, file);
    tally = PrintEntries(plugin, options, file, json, &failed);
  } else {
    TableWriter table(out);
    tally = PrintEntries(plugin, options, file, table, &failed);
  }
  out.Flush();
  WriteErr(TallyReport(file, tally));
  RecordTotals(tally.entries, tally.NotTaken());
  return failed ? kExitSomeFailed : kExitOk;
}

int RunWrite(const host::Plugin& plugin, const Options& options) {
  SetActivity("writing the entries of standard input");
  // The plug-in's text is ANSI; a console shows it converted.
  BufferedOutput out(GetStdHandle(STD_OUTPUT_HANDLE), "standard output", CP_ACP);
  EntryWriter writer(plugin, FlagsOf(options), ".m3u", out);
  bool failed = false;
  int64_t number = 0;
  auto on_line = [&](std::string_view line) {
    ++number;
    // UTF-8, as read prints it; a byte order mark is no part of the first line.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.empty()) return;
    const auto checked = CheckEntryLine(line, writer);
    if (const auto* error = std::get_if<EntryLineError>(&checked)) {
      ReportLineError("<stdin>", number, error->message);
      failed = true;
      return;
    }
    const auto& [entry, info] = std::get<CheckedEntry>(checked);
    writer.Write(entry.path, entry.title, entry.duration, info);
  };
  EntryInput lines(on_line);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Someone typing the entries needs no progress line in the way.
  std::optional<ProgressLine> progress;
  if (!util::IsConsole(input)) {
    progress.emplace("writing the entries of standard input", 0, options.progress);
  }
  const std::unique_ptr<char[]> block(new char[BufferedOutput::kBlockSize]);
  uint64_t done = 0;
  for (;;) {
    DWORD got = 0;
    // A read that waits (a console, a pipe whose other end stays open)
    // and never gives more is ended by Ctrl-C from another thread
    // (interruption.h); a read that Ctrl-C cuts short is no end of the input.
    const bool read = ReadFile(input, block.get(), BufferedOutput::kBlockSize, &got, nullptr);
    const DWORD error = GetLastError();
    ThrowIfInterrupted();
    if (!read) {
      // The writing end of a pipe was closed: that is the end of the input.
      if (error == ERROR_BROKEN_PIPE) break;
      SetLastError(error);
      ThrowFileError("cannot read standard input");
    }
    if (got == 0) break;
    lines.Feed(std::string_view(block.get(), got));
    done += got;
    if (progress) progress->Update(done, number);
  }
  lines.Finish();
  ThrowIfInterrupted();
  if (writer.written() == 0) {
    WriteErr(
        "plhost: no entry to write: standard input holds no line duration TAB title TAB path\n");
    return kExitFailed;
  }
  writer.Flush();
  out.Flush();
  return failed ? kExitSomeFailed : kExitOk;
}

int RunConvert(const host::Plugin& plugin, const Options& options) {
  const std::string& in = options.files.at(0);
  const std::string& out = options.files.at(1);
  const DWORD out_attributes = GetFileAttributesW(FileApiPath(out).c_str());
  if (out_attributes != INVALID_FILE_ATTRIBUTES && (out_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw FileError(Quoted(out) + " is a folder; it cannot be replaced by a playlist");
  }
  const std::string unchanged = UnchangedText(out, out_attributes != INVALID_FILE_ATTRIBUTES);
  if (!ReadsFile(plugin, out, "writes")) {
    WriteErr("plhost: " + unchanged + "\n");
    return kExitSomeFailed;
  }
  if (!ReadsFile(plugin, in, "reads")) {
    WriteErr("plhost: " + unchanged + "\n");
    return kExitSomeFailed;
  }
  SetActivity("converting " + Quoted(in) + " into " + Quoted(out));
  return ReplacingOut(in, out, [&](FileReplacement& replacement) {
    host::PlaylistWriter writer(plugin, ExtensionOf(out));
    std::string piece;
    bool failed = false;
    // What the conversion drops or changes is told line by line as it is
    // found; whether OUT may be replaced is decided at the end.
    ConversionAudit audit(options.use_ext_inf, [&](int64_t line, const std::string& message) {
      ReportLineError(in, line, message);
    });
    // After a line that gave no entry the audit is told what the plug-in
    // holds for the next one: that is how it knows which line's title waits.
    HeldInfoProbe probe(plugin);
    HeldInfo held;
    // Entry by entry: the reader's JEK_PL_Clear would empty the writer's
    // text, so each entry's text is taken before the next line is read.
    // Titles go back as they were read: a title from an #EXTINF line still
    // ends in its space and gets its line again; a derived one stays
    // path-only.
    const LineTally tally = StreamPlaylist(
        plugin, FlagsOf(options), in, options.progress,
        [&](const ReadLine& line) {
          if (!line.problem.empty()) audit.NoteDecoding(1, false);
          if (line.entry == nullptr) probe.Read(held);
          audit.Feed(line.number, line.ansi, line.entry, held, line.raised);
          if (line.entry == nullptr) return;
          writer.Add(*line.entry);
          writer.Take(piece);
          replacement.output().Append(piece);
          piece.clear();
        },
        &failed, [&](TextNotice, TextEncoding) { audit.NoteDecoding(0, true); });
    audit.Finish();
    WriteErr(TallyReport(in, tally));
    RecordTotals(tally.entries, audit.tally().Total());
    if (tally.entries == 0) {
      WriteErr("plhost: no entry read from " + Quoted(in) + "\n");
      WriteErr("plhost: " + replacement.Unchanged() + "\n");
      return kExitSomeFailed;
    }
    if (replacement.output().appended() == 0) {
      WriteErr("plhost: the plug-in wrote nothing for " + Quoted(out) + "; " +
               replacement.Unchanged() + "\n");
      return kExitSomeFailed;
    }
    WriteErr(audit.Summary(in));
    const int64_t losses = audit.tally().Total();
    replacement.CommitUnlessLossy(losses, options.force);
    return failed || losses > 0 ? kExitSomeFailed : kExitOk;
  });
}

}  // namespace jek::plhost
