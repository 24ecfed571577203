#include "tools/plhost/entry_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "host/windows_api.h"
#include "tools/plhost/control_escapes.h"
#include "util/ascii.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

// `ansi` as UTF-8; ASCII is the same bytes in every ANSI code page.
std::string Utf8Of(std::string_view ansi) {
  return util::IsAscii(ansi) ? std::string(ansi) : host::ToUtf8(ansi, CP_ACP);
}

// Characters, not bytes, so that columns line up for non-ASCII titles.
std::size_t Width(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void PadRight(std::string& out, const std::string& text, std::size_t width) {
  out += text;
  const std::size_t w = Width(text);
  if (w < width) out.append(width - w, ' ');
}

void PadLeft(std::string& out, const std::string& text, std::size_t width) {
  const std::size_t w = Width(text);
  if (w < width) out.append(width - w, ' ');
  out += text;
}

}  // namespace

std::string ShownText(std::string_view ansi) { return EscapeControls(Utf8Of(ansi)); }

namespace {

// How JSON writes each ASCII character: 0 as it is, 'u' as \u00hh, any other
// as a backslash and that letter.
constexpr std::array<char, 128> kJsonEscapes = [] {
  std::array<char, 128> escapes{};
  for (int c = 0; c < 0x20; ++c) escapes[c] = 'u';
  escapes['\b'] = 'b';
  escapes['\f'] = 'f';
  escapes['\n'] = 'n';
  escapes['\r'] = 'r';
  escapes['\t'] = 't';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  return escapes;
}();

// The most bytes that EscapeJson writes for `size` bytes.
constexpr std::size_t EscapedSize(std::size_t size) noexcept { return 6 * size + 2; }

// Writes `utf8` as a JSON string with its quotes at `out`, which has room
// for EscapedSize(utf8.size()) bytes; gives the end.
char* EscapeJson(char* out, std::string_view utf8) noexcept {
  *out++ = '"';
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    const char escape = c < 0x80 ? kJsonEscapes[c] : '\0';
    if (escape == 0) {
      *out++ = ch;
    } else if (escape != 'u') {
      *out++ = '\\';
      *out++ = escape;
    } else {
      *out++ = '\\';
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = kLowerHex[c >> 4];
      *out++ = kLowerHex[c & 0xF];
    }
  }
  *out++ = '"';
  return out;
}

char* Copy(char* out, std::string_view text) noexcept {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  const std::size_t start = out.size();
  out.resize(start + EscapedSize(utf8.size()));
  out.resize(static_cast<std::size_t>(EscapeJson(out.data() + start, utf8) - out.data()));
}

std::string JsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonString(out, utf8);
  return out;
}

TableWriter::TableWriter(BufferedOutput& out) : out_(&out) { held_.reserve(kSizingRows); }

void TableWriter::Add(const Entry& entry) {
  Row row{std::to_string(entry.line), std::to_string(entry.duration), ShownText(entry.title),
          ShownText(entry.path)};
  if (sized_) {
    Write(row, true);
    return;
  }
  held_.push_back(std::move(row));
  if (held_.size() == kSizingRows) Size();
}

void TableWriter::Finish() {
  if (!sized_) Size();
}

void TableWriter::Size() {
  const Row header{"LINE", "DURATION", "TITLE", "PATH"};
  line_width_ = Width(header.line);
  duration_width_ = Width(header.duration);
  title_width_ = Width(header.title);
  for (const Row& row : held_) {
    line_width_ = std::max(line_width_, Width(row.line));
    duration_width_ = std::max(duration_width_, Width(row.duration));
    title_width_ = std::max(title_width_, Width(row.title));
  }
  sized_ = true;
  Write(header, false);
  for (const Row& row : held_) Write(row, true);
  held_.clear();
  held_.shrink_to_fit();
}

void TableWriter::Write(const Row& row, bool numbers_right) {
  auto pad_number = numbers_right ? PadLeft : PadRight;
  std::string text;
  pad_number(text, row.line, line_width_);
  text += "  ";
  pad_number(text, row.duration, duration_width_);
  text += "  ";
  PadRight(text, row.title, title_width_);
  text += "  " + row.path + "\n";
  out_->Append(text);
}

JsonWriter::JsonWriter(BufferedOutput& out, const std::string& playlist) : out_(&out) {
  out_->Append("{\n  \"playlist\": " + JsonString(playlist) + ",\n  \"entries\": [");
}

std::string_view JsonWriter::Utf8(const std::string& ansi, std::string& converted) {
  // Most texts are ASCII, which needs no conversion (nor its copy).
  if (util::IsAscii(ansi)) return ansi;
  converted = host::ToUtf8(ansi, CP_ACP);
  return converted;
}

void JsonWriter::Add(const Entry& entry) {
  const std::string_view path = Utf8(entry.path, path_utf8_);
  const std::string_view title = Utf8(entry.title, title_utf8_);
  constexpr std::string_view kFirst = "\n    {\"line\": ", kNext = ",\n    {\"line\": ";
  constexpr std::size_t kNumbers = 2 * 24;  // room for the line and the duration
  const std::size_t most =
      kNext.size() + kNumbers + 48 + EscapedSize(path.size()) + EscapedSize(title.size());
  if (text_.size() < most) text_.resize(2 * most);
  char* const start = text_.data();
  char* out = Copy(start, first_ ? kFirst : kNext);
  first_ = false;
  out = std::to_chars(out, out + 24, entry.line).ptr;
  out = EscapeJson(Copy(out, ", \"path\": "), path);
  out = EscapeJson(Copy(out, ", \"title\": "), title);
  out = Copy(out, ", \"duration\": ");
  out = std::to_chars(out, out + 24, entry.duration).ptr;
  *out++ = '}';
  out_->Append(std::string_view(start, static_cast<std::size_t>(out - start)));
}

void JsonWriter::Finish() { out_->Append(first_ ? "]\n}\n" : "\n  ]\n}\n"); }

}  // namespace jek::plhost
