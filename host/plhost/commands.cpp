#include "host/plhost/commands.h"

#include <charconv>
#include <cstdio>

#include "host/host_text.h"
#include "host/plhost/console_output.h"
#include "host/plhost/entry_format.h"
#include "host/plhost/file_io.h"
#include "host/plhost/playlist_lines.h"
#include "host/plhost/playlist_session.h"
#include "host/version_resource.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

using host::HostText;
using host::PluginExports;

// The identity texts are Windows-1251 whatever the machine's code page.
constexpr uint32_t kIdentityCodePage = 1251;

void ReportLineError(const std::string& file, int line, const std::string& message) {
  WriteErr(file + ":" + std::to_string(line) + ": " + ToUtf8(message, CP_ACP) + "\n");
}

std::string VersionText(DWORD ms, DWORD ls) {
  return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." +
         std::to_string(HIWORD(ls)) + "." + std::to_string(LOWORD(ls));
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Paragraphs separated by CR CR, each on lines of its own, indented.
std::string Paragraphs(const std::string& utf8) {
  std::string out = "  ";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\r') {
      out += "\n  ";
      ++i;
    } else {
      out += utf8[i];
    }
  }
  return out + "\n";
}

std::string IdentityText(const host::Plugin& plugin, void (__stdcall* PluginExports::*fn)(char**)) {
  HostText text(plugin.Manager()->Functions());
  plugin.Call(fn, text.Var());
  return ToUtf8(text.View(), kIdentityCodePage);
}

std::string FormatText(const host::Plugin& plugin,
                       void (__stdcall* PluginExports::*fn)(char**, uint32_t), uint32_t format) {
  HostText text(plugin.Manager()->Functions());
  plugin.Call(fn, text.Var(), format);
  return ToUtf8(text.View(), kIdentityCodePage);
}

std::string VersionSection(const std::string& plugin_path) {
  std::string out = "version resource:\n";
  const host::VersionResource version = host::ReadVersionResource(Widen(plugin_path, CP_ACP));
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
    out += "  " + WideToUtf8(key) + " = " + WideToUtf8(value) + "\n";
  }
  return out;
}

std::vector<Entry> ReadPlaylist(const host::Plugin& plugin, const Options& options,
                                const std::string& file, bool* failed) {
  const std::string bytes = ReadWholeFile(file);
  return ReadEntries(plugin, SplitLines(bytes), ExtensionOf(file),
                     ReadFlags{options.strip_ext, options.use_ext_inf},
                     [&](int line, const std::string& message) {
                       ReportLineError(file, line, message);
                       *failed = true;
                     });
}

std::string ReadStandardInput() {
  std::string bytes;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got != 0)
    bytes.append(buffer, got);
  return bytes;
}

// "duration TAB title TAB path"; false when the line is not of that form.
bool ParseEntryLine(std::string_view line, Entry* entry) {
  const std::size_t tab1 = line.find('\t');
  if (tab1 == std::string_view::npos) return false;
  const std::size_t tab2 = line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) return false;
  const std::string_view duration = line.substr(0, tab1);
  const char* end = duration.data() + duration.size();
  auto [stop, error] = std::from_chars(duration.data(), end, entry->duration);
  if (error != std::errc() || stop != end) return false;
  entry->title = std::string(line.substr(tab1 + 1, tab2 - tab1 - 1));
  entry->path = std::string(line.substr(tab2 + 1));
  return !entry->path.empty();
}

}  // namespace

int RunInfo(const host::Plugin& plugin, const std::string& plugin_path) {
  std::string out = "plug-in: " + ToUtf8(plugin_path, CP_ACP) + "\n";
  out += "description: " + IdentityText(plugin, &PluginExports::DllInfo) + "\n";
  const uint32_t count = plugin.Call(&PluginExports::Count) & 0xFF;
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
  const std::string& file = options.operands.at(0);
  bool failed = false;
  const std::vector<Entry> entries = ReadPlaylist(plugin, options, file, &failed);
  WriteOut(options.json ? FormatJson(file, entries) : FormatTable(entries));
  return failed ? kExitSomeFailed : kExitOk;
}

int RunWrite(const host::Plugin& plugin, const Options&) {
  const std::string input = ReadStandardInput();
  std::vector<Entry> entries;
  bool failed = false;
  int number = 0;
  for (std::string_view line : SplitLines(input)) {
    ++number;
    if (line.empty()) continue;
    Entry entry;
    entry.line = number;
    if (!ParseEntryLine(line, &entry)) {
      ReportLineError("<stdin>", number, "expected duration TAB title TAB path");
      failed = true;
      continue;
    }
    // The writer gives an #EXTINF line only to a title that ends in a space.
    if (!entry.title.empty() && entry.title.back() != ' ') entry.title += ' ';
    entries.push_back(std::move(entry));
  }
  WriteData(WriteEntries(plugin, entries, ".m3u"));
  return failed ? kExitSomeFailed : kExitOk;
}

int RunConvert(const host::Plugin& plugin, const Options& options) {
  const std::string& in = options.operands.at(0);
  const std::string& out = options.operands.at(1);
  bool failed = false;
  // Titles go back as they were read: a title from an #EXTINF line still ends
  // in its space and gets its line again; a derived one stays path-only.
  const std::vector<Entry> entries = ReadPlaylist(plugin, options, in, &failed);
  const std::string text = WriteEntries(plugin, entries, ExtensionOf(out));
  if (text.empty() && !entries.empty()) {
    WriteErr("plhost: the plug-in writes nothing for the extension of '" + ToUtf8(out, CP_ACP) +
             "'\n");
    return kExitFailed;
  }
  WriteFileAtomically(out, text);
  return failed ? kExitSomeFailed : kExitOk;
}

}  // namespace jek::plhost
