/*
 * Carries out the info, read, write and convert commands on a plug-in that is already loaded. A
 * playlist file is decoded, its extension is checked against the plug-in's patterns, and its lines
 * go through the plug-in's reader; entries go back to text through its writer, and the write
 * command takes them from checked lines of standard input instead. A problem with a single line is
 * reported and kept in a failed flag, which changes the exit status while the other lines go on.
 * Convert replaces its output file as its last step, so an earlier stop leaves that file alone.
 */
#include "host/plhost/commands.h"

#include <cstdio>
#include <optional>

#include "host/host_text.h"
#include "host/playlist_loops.h"
#include "host/plhost/console_output.h"
#include "host/plhost/conversion_audit.h"
#include "host/plhost/entry_format.h"
#include "host/plhost/entry_line.h"
#include "host/plhost/file_io.h"
#include "host/plhost/line_tally.h"
#include "host/plhost/playlist_lines.h"
#include "host/plhost/playlist_text.h"
#include "host/plhost/replace_guard.h"
#include "host/text_codes.h"
#include "host/version_resource.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

using host::HostText;
using host::PluginExports;
using host::ReadEntries;
using host::ReadFlags;
using host::WriteEntries;

// The identity texts are Windows-1251 whatever the machine's code page.
constexpr uint32_t kIdentityCodePage = 1251;

void ReportLineError(const std::string& file, int64_t line, const std::string& utf8) {
  WriteErr(file + ":" + std::to_string(line) + ": " + utf8 + "\n");
}

std::string VersionText(DWORD ms, DWORD ls) {
  return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." +
         std::to_string(HIWORD(ls)) + "." + std::to_string(LOWORD(ls));
}

// Pads with zeros to at least `digits` and never cuts: Hex(0x4E3, 4) gives "04E3". A 32-bit value
// needs at most 8 digits, so the buffer has room as long as `digits` stays below 16.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Paragraphs separated by CR CR, each on lines of its own, indented.
std::string Paragraphs(const std::string& utf8) {
  std::string out = "  ";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Two CRs end a paragraph and the second is skipped, so "a\r\rb" becomes "  a\n  b\n". A
    // single CR is copied as it stands.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\r') {
      out += "\n  ";
      ++i;
    } else {
      out += utf8[i];
    }
  }
  return out + "\n";
}

// The plug-in stores its text through text.Var(), in a HostText built on the manager's functions.
// The bytes are copied into a std::string before that HostText goes out of scope, and they are not
// decoded yet.
std::string RawIdentityText(const host::Plugin& plugin,
                            void (__stdcall* PluginExports::*fn)(char**)) {
  HostText text(plugin.Manager()->Functions());
  plugin.Call(fn, text.Var());
  return std::string(text.View());
}

// The same for exports that also take a format number; callers here pass 1 to FormatCount.
std::string RawFormatText(const host::Plugin& plugin,
                          void (__stdcall* PluginExports::*fn)(char**, uint32_t), uint32_t format) {
  HostText text(plugin.Manager()->Functions());
  plugin.Call(fn, text.Var(), format);
  return std::string(text.View());
}

std::string IdentityText(const host::Plugin& plugin, void (__stdcall* PluginExports::*fn)(char**)) {
  return host::ToUtf8(RawIdentityText(plugin, fn), kIdentityCodePage);
}

std::string FormatText(const host::Plugin& plugin,
                       void (__stdcall* PluginExports::*fn)(char**, uint32_t), uint32_t format) {
  return host::ToUtf8(RawFormatText(plugin, fn, format), kIdentityCodePage);
}

// The low byte alone is the count and higher bits of the result are dropped: 0x12340003 means 3
// formats.
uint32_t FormatCount(const host::Plugin& plugin) {
  return plugin.Call(&PluginExports::Count) & 0xFF;
}

// Changes A to Z and no other byte, so the result does not depend on the locale and bytes of 0x80
// and above stay as they are.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The file patterns of the plug-in's formats ("*.M3U; *.XYZ").
std::string Patterns(const host::Plugin& plugin) {
  std::string out;
  // Format numbers start at 1, so the last one equals the count; a count of 0 gives an empty text.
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
    // The raw bytes are enough, as they are compared and not shown. For "*.M3U" the star is cut
    // off and ".m3u" is compared with the extension, which therefore has to include its dot. The
    // size test keeps a bare "*" from matching a file without an extension.
    const std::string pattern = RawFormatText(plugin, &PluginExports::Ext, format);
    if (pattern.size() > 1 && pattern.front() == '*' &&
        AsciiLower(pattern.substr(1)) == AsciiLower(std::string(extension))) {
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
  WriteErr("plhost: '" + file + "' " + named + "; the plug-in " + verb + " only " +
           Patterns(plugin) + " playlists\n");
}

std::string VersionSection(const std::string& plugin_path) {
  std::string out = "version resource:\n";
  // Looked up by path and not through the loaded plug-in, so the path must name the file that was
  // loaded for the figures to belong to it.
  const host::VersionResource version = host::ReadVersionResource(host::Utf8ToWide(plugin_path));
  const VS_FIXEDFILEINFO& f = version.fixed;
  out += "  file version     " + VersionText(f.dwFileVersionMS, f.dwFileVersionLS) + "\n";
  out += "  product version  " + VersionText(f.dwProductVersionMS, f.dwProductVersionLS) + "\n";
  out += "  flags mask 0x" + Hex(f.dwFileFlagsMask, 2) + ", flags 0x" + Hex(f.dwFileFlags, 2) +
         ", OS 0x" + Hex(f.dwFileOS, 8) + ", type " + std::to_string(f.dwFileType) + "\n";
  for (const auto& [language, code_page] : version.translations) {
    out += "  translation      language 0x" + Hex(language, 4) + ", code page " +
           std::to_string(code_page) + "\n";
  }
  for (const auto& [key, value] : version.strings) {
    out += "  " + host::WideToUtf8(key) + " = " + host::WideToUtf8(value) + "\n";
  }
  return out;
}

// The decoded text of `file`, with what did not convert reported.
PlaylistText ReadPlaylistText(const std::string& file, bool* failed) {
  PlaylistText text = DecodePlaylist(ReadWholeFile(file));
  // This warning and the next leave *failed alone; only the line problems below set it. The flag
  // is never cleared here, so the caller must start it at false.
  if (text.nul_without_bom) {
    WriteErr("plhost: warning: '" + file +
             "' holds NUL bytes and no byte order mark; it does not look like a text playlist\n");
  }
  if (text.odd_utf16_length) {
    WriteErr("plhost: warning: '" + file + "' ends in half a " + EncodingName(text.encoding) +
             " character, which was dropped\n");
  }
  for (const LineProblem& problem : text.problems) {
    ReportLineError(file, problem.line, problem.message);
    *failed = true;
  }
  return text;
}

// The entries of `file`, or nothing when the plug-in does not read its
// extension (reported). Line errors are reported and set *failed; the tally
// of lines goes to standard error. With an `audit`, every line is fed to it.
std::optional<std::vector<Entry>> ReadPlaylist(const host::Plugin& plugin, const Options& options,
                                               const std::string& file, bool* failed,
                                               ConversionAudit* audit = nullptr) {
  // Decoding comes before the extension check, so a file that cannot be read is met first, and
  // decoding problems are reported even when the plug-in does not read the extension.
  const PlaylistText text = ReadPlaylistText(file, failed);
  if (!ReadsExtension(plugin, ExtensionOf(file))) {
    ReportExtension(plugin, file, "reads");
    return std::nullopt;
  }
  // These are views into text.lines, so `text` must stay alive and unchanged while they are in
  // use. The entries returned hold copies and do not depend on it.
  std::vector<std::string_view> lines(text.lines.begin(), text.lines.end());
  // The numbers of the lines that raised, counted from 1 by ReadEntries, kept for the audit.
  std::vector<int64_t> raised;
  // The extension is ASCII here: it matched one of the plug-in's patterns.
  std::vector<Entry> entries = ReadEntries(
      plugin, lines, ExtensionOf(file), ReadFlags{options.strip_ext, options.use_ext_inf},
      [&](int64_t line, const std::string& message) {
        // The plug-in's message is in the ANSI code page, while ReportLineError takes UTF-8.
        ReportLineError(file, line, host::ToUtf8(message, CP_ACP));
        raised.push_back(line);
        *failed = true;
      });
  if (audit != nullptr) {
    // Losses from decoding are noted apart, since they happened before the plug-in saw a line.
    audit->NoteDecoding(static_cast<int>(text.problems.size()),
                        text.nul_without_bom || text.odd_utf16_length);
    AuditLines(*audit, text.lines, entries, raised);
  }
  WriteErr(TallyReport(file, TallyLines(text.lines, entries)));
  return entries;
}

std::string ReadStandardInput() {
  std::string bytes;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[65536];
  DWORD got = 0;
  // Reads raw bytes, without newline translation. Input ends with a read of 0 bytes or with a
  // failed read, which is how ReadFile reports a pipe whose writer has closed it.
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got != 0) {
    bytes.append(buffer, got);
  }
  return bytes;
}

}  // namespace

int RunInfo(const host::Plugin& plugin, const std::string& plugin_path) {
  // The whole report is built before it is written, so an exception on the way leaves no partial
  // output.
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
  out += VersionSection(plugin_path);
  WriteOut(out);
  return kExitOk;
}

int RunRead(const host::Plugin& plugin, const Options& options) {
  const std::string& file = options.files.at(0);
  bool failed = false;
  const std::optional<std::vector<Entry>> entries = ReadPlaylist(plugin, options, file, &failed);
  // Nothing is returned for an extension the plug-in does not read, and the message is already
  // out. With line errors the entries that did come through are still printed, and the status is
  // 1.
  if (!entries) return kExitSomeFailed;
  WriteOut(options.json ? FormatJson(file, *entries) : FormatTable(*entries));
  return failed ? kExitSomeFailed : kExitOk;
}

int RunWrite(const host::Plugin& plugin, const Options& options) {
  // `input` is a view into these bytes, so they must outlive the loop below.
  const std::string bytes = ReadStandardInput();
  std::string_view input = bytes;
  // UTF-8, as read prints it; a byte order mark is no part of the first line.
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  EntryLineChecker checker(plugin, ReadFlags{options.strip_ext, options.use_ext_inf});
  std::vector<Entry> entries;
  bool failed = false;
  int number = 0;
  for (std::string_view line : SplitLines(input)) {
    // Counted before blank lines are skipped, so that a reported number matches the line in the
    // input.
    ++number;
    if (line.empty()) continue;
    auto checked = checker.Take(line);
    if (const auto* error = std::get_if<EntryLineError>(&checked)) {
      ReportLineError("<stdin>", number, error->message);
      failed = true;
      // A rejected line does not stop the others: with 3 lines and 1 rejected, 2 entries are
      // written and the status is 1.
      continue;
    }
    Entry entry = std::get<Entry>(std::move(checked));
    entry.line = number;
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) {
    WriteErr(
        "plhost: no entry to write: standard input holds no line duration TAB title TAB path\n");
    return kExitFailed;
  }
  // Standard output has no name to take an extension from, so the format is fixed.
  WriteData(WriteEntries(plugin, entries, ".m3u"));
  return failed ? kExitSomeFailed : kExitOk;
}

int RunConvert(const host::Plugin& plugin, const Options& options) {
  const std::string& in = options.files.at(0);
  const std::string& out = options.files.at(1);
  // Checked before the input is read, so an output the plug-in cannot write costs no work and
  // brings no messages about the input.
  if (!ReadsExtension(plugin, ExtensionOf(out))) {
    ReportExtension(plugin, out, "writes");
    WriteErr("plhost: '" + out + "' left as it was\n");
    return kExitSomeFailed;
  }
  bool failed = false;
  // Losses are told once there is something to write.
  std::string losses;
  // Gathers the messages instead of printing them, as they would mean nothing if the command stops
  // below with the output unchanged.
  ConversionAudit audit(options.use_ext_inf, [&](int64_t line, const std::string& message) {
    losses += in + ":" + std::to_string(line) + ": " + message + "\n";
  });
  // Titles go back as they were read: a title from an #EXTINF line still ends
  // in its space and gets its line again; a derived one stays path-only.
  const std::optional<std::vector<Entry>> entries =
      ReadPlaylist(plugin, options, in, &failed, &audit);
  // Both cases stop here, but a null result was already explained by ReadPlaylist, so just the
  // empty list gets its own message.
  if (!entries || entries->empty()) {
    if (entries) WriteErr("plhost: no entry read from '" + in + "'\n");
    WriteErr("plhost: '" + out + "' left as it was\n");
    return kExitSomeFailed;
  }
  // The complete text is in memory before the output is touched, so a plug-in failure here leaves
  // the old file whole.
  const std::string text = WriteEntries(plugin, *entries, ExtensionOf(out));
  if (text.empty()) {
    WriteErr("plhost: the plug-in wrote nothing for '" + out + "'; it was left as it was\n");
    return kExitSomeFailed;
  }
  // Printed before MayReplace, so the losses are known even when the file is then kept.
  WriteErr(losses + audit.Summary(in));
  if (!MayReplace(out, audit.tally().Total(), options.force)) return kExitSomeFailed;
  ReplaceFileSafely(out, text);
  // The condition groups as (failed || Total() > 0): a conversion that was written but lost
  // something still returns 1.
  return failed || audit.tally().Total() > 0 ? kExitSomeFailed : kExitOk;
}

}  // namespace jek::plhost
