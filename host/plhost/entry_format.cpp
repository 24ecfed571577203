#include "host/plhost/entry_format.h"

#include <algorithm>
#include <cstdio>

#include "host/plhost/console_output.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

// Characters, not bytes, so that columns line up for non-ASCII titles.
std::size_t Width(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string PadRight(const std::string& text, std::size_t width) {
  const std::size_t w = Width(text);
  return w >= width ? text : text + std::string(width - w, ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string FormatTable(const std::vector<Entry>& entries) {
  std::vector<std::string> titles;
  std::size_t title_width = 5;
  for (const Entry& entry : entries) {
    titles.push_back(ToUtf8(entry.title, CP_ACP));
    title_width = std::max(title_width, Width(titles.back()));
  }
  std::string out = "LINE  DURATION  " + PadRight("TITLE", title_width) + "  PATH\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += PadLeft(std::to_string(entries[i].line), 4) + "  " +
           PadLeft(std::to_string(entries[i].duration), 8) + "  " +
           PadRight(titles[i], title_width) + "  " + ToUtf8(entries[i].path, CP_ACP) + "\n";
  }
  return out;
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string FormatJson(const std::string& playlist, const std::vector<Entry>& entries) {
  std::string out =
      "{\n  \"playlist\": " + JsonString(ToUtf8(playlist, CP_ACP)) + ",\n  \"entries\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"line\": " + std::to_string(entry.line) +
           ", \"path\": " + JsonString(ToUtf8(entry.path, CP_ACP)) +
           ", \"title\": " + JsonString(ToUtf8(entry.title, CP_ACP)) +
           ", \"duration\": " + std::to_string(entry.duration) + "}";
  }
  out += entries.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace jek::plhost
