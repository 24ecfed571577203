// SPDX-License-Identifier: MIT
#include "tools/plhost/entry_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "host/windows_api.h"
#include "util/ascii.h"
#include "util/byte_scan.h"
#include "util/hex.h"
#include "util/quoting.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// `ansi` as UTF-8; ASCII is the same bytes in every ANSI code page.
std::string Utf8Of(std::string_view ansi) {
  return util::IsAscii(ansi) ? std::string(ansi) : util::ToUtf8(ansi, CP_ACP);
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

std::string ShownText(std::string_view ansi) { return util::EscapeControls(Utf8Of(ansi)); }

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

// The room that EscapeJsonPiece needs for `size` bytes: 6 for a byte
// written \u00hh, and what its copies may write beyond the end.
constexpr std::size_t EscapedRoom(std::size_t size) noexcept { return 6 * size + util::kCopySlack; }

// The room that EscapeJson needs for `size` bytes, with the quotes.
constexpr std::size_t EscapedSize(std::size_t size) noexcept { return EscapedRoom(size) + 2; }

// Writes `text` escaped, without quotes, at `out`, which has room for
// EscapedRoom(text.size()) bytes; gives the end. util::EscapeJsonAscii
// writes all but the controls and the bytes of 0x80 and above. Those are
// copied too, unless `ascii_only`: then the answer is null, and `text` must
// be converted to UTF-8 first.
char* EscapeJsonPiece(char* out, std::string_view text, bool ascii_only) noexcept {
  const char* from = text.data();
  const char* const end = from + text.size();
  for (;;) {
    const char* const special = util::EscapeJsonAscii(&out, from, end);
    if (special == end) return out;
    const auto c = static_cast<unsigned char>(*special);
    from = special + 1;
    if (c >= 0x80) {
      if (ascii_only) return nullptr;
      *out++ = static_cast<char>(c);
      continue;
    }
    const char escape = kJsonEscapes[c];
    *out++ = '\\';
    if (escape != 'u') {
      *out++ = escape;
    } else {
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = util::kLowerHexDigits[c >> 4];
      *out++ = util::kLowerHexDigits[c & 0xF];
    }
  }
}

// Writes `utf8` as a JSON string with its quotes at `out`, which has room
// for EscapedSize(utf8.size()) bytes; gives the end.
char* EscapeJson(char* out, std::string_view utf8) noexcept {
  *out++ = '"';
  out = EscapeJsonPiece(out, utf8, false);
  *out++ = '"';
  return out;
}

char* Copy(char* out, std::string_view text) noexcept {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The most characters of a number that Number writes.
constexpr std::size_t kNumberRoom = 20;

// `value` in decimal at `out`; gives the end. 32-bit numbers, which every
// line number of a real playlist is, go the cheaper 32-bit way.
char* Number(char* out, int64_t value) noexcept {
  if (value >= INT32_MIN && value <= INT32_MAX) {
    return std::to_chars(out, out + kNumberRoom, static_cast<int32_t>(value)).ptr;
  }
  return std::to_chars(out, out + kNumberRoom, value).ptr;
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

void TableWriter::Add(const FetchedEntry& entry) {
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

char* JsonWriter::String(char* out, std::string_view ansi, std::size_t after) {
  out_->Commit(out);
  if (ansi.size() <= kPiece) {
    // Most texts are ASCII, which needs no conversion: they are escaped
    // while they are tested.
    char* const start = out_->Room(EscapedSize(ansi.size()) + after);
    *start = '"';
    if (char* const end = EscapeJsonPiece(start + 1, ansi, true)) {
      *end = '"';
      return end + 1;
    }
  }
  std::string_view utf8 = ansi;
  if (util::FindNonAscii(ansi.data(), ansi.data() + ansi.size()) != ansi.data() + ansi.size()) {
    converted_ = util::ToUtf8(ansi, CP_ACP);
    utf8 = converted_;
  }
  out = out_->Room(1);
  *out++ = '"';
  out_->Commit(out);
  for (std::size_t at = 0; at < utf8.size(); at += kPiece) {
    const std::string_view piece = utf8.substr(at, kPiece);
    out_->Commit(EscapeJsonPiece(out_->Room(EscapedRoom(piece.size())), piece, false));
  }
  out = out_->Room(1 + after);
  *out++ = '"';
  return out;
}

void JsonWriter::Add(const FetchedEntry& entry) {
  constexpr std::string_view kFirst = "\n    {\"line\": ", kNext = ",\n    {\"line\": ";
  constexpr std::string_view kPath = ", \"path\": ", kTitle = ", \"title\": ",
                             kDuration = ", \"duration\": ";
  char* out = out_->Room(kNext.size() + kNumberRoom + kPath.size());
  out = Copy(out, first_ ? kFirst : kNext);
  first_ = false;
  out = Copy(Number(out, entry.line), kPath);
  out = Copy(String(out, entry.path, kTitle.size()), kTitle);
  out = String(out, entry.title, kDuration.size() + kNumberRoom + 1);
  out = Number(Copy(out, kDuration), entry.duration);
  *out++ = '}';
  out_->Commit(out);
}

void JsonWriter::Finish() { out_->Append(first_ ? "]\n}\n" : "\n  ]\n}\n"); }

}  // namespace jek::plhost
