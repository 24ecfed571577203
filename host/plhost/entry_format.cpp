#include "host/plhost/entry_format.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/text_codes.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

using Json = nlohmann::ordered_json;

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
  const std::size_t w = Width(text);
  return w >= width ? text : std::string(width - w, ' ') + text;
}

// One value as compact JSON text.
std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An object on one line, its members in order: {"a": 1, "b": "x"}.
std::string OneLine(const Json& object) {
  std::string out = "{";
  for (auto member = object.begin(); member != object.end(); ++member) {
    if (member != object.begin()) out += ", ";
    out += Dump(member.key()) + ": " + Dump(member.value());
  }
  return out + "}";
}

}  // namespace

std::string FormatTable(const std::vector<Entry>& entries) {
  struct Row {
    std::string line, duration, title, path;
  };
  std::vector<Row> rows;
  Row widths{"LINE", "DURATION", "TITLE", "PATH"};
  std::size_t line_width = Width(widths.line), duration_width = Width(widths.duration),
              title_width = Width(widths.title);
  for (const Entry& entry : entries) {
    rows.push_back({std::to_string(entry.line), std::to_string(entry.duration),
                    host::ToUtf8(entry.title, CP_ACP), host::ToUtf8(entry.path, CP_ACP)});
    line_width = std::max(line_width, Width(rows.back().line));
    duration_width = std::max(duration_width, Width(rows.back().duration));
    title_width = std::max(title_width, Width(rows.back().title));
  }
  std::string out = PadRight(widths.line, line_width) + "  " +
                    PadRight(widths.duration, duration_width) + "  " +
                    PadRight(widths.title, title_width) + "  " + widths.path + "\n";
  for (const Row& row : rows) {
    out += PadLeft(row.line, line_width) + "  " + PadLeft(row.duration, duration_width) + "  " +
           PadRight(row.title, title_width) + "  " + row.path + "\n";
  }
  return out;
}

std::string FormatJson(const std::string& playlist, const std::vector<Entry>& entries) {
  std::string out = "{\n  \"playlist\": " + Dump(playlist) + ",\n  \"entries\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    const Json object = {{"line", entry.line},
                         {"path", host::ToUtf8(entry.path, CP_ACP)},
                         {"title", host::ToUtf8(entry.title, CP_ACP)},
                         {"duration", entry.duration}};
    out += (i == 0 ? "\n    " : ",\n    ") + OneLine(object);
  }
  out += entries.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace jek::plhost
