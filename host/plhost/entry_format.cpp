/*
 * Renders playlist entries as an aligned text table or as JSON, turning their ANSI texts into
 * UTF-8 on the way. TableWriter holds back its first rows to measure the columns, then prints the
 * header and those rows and passes later ones straight through. JsonWriter streams each entry as
 * it comes, its constructor opening the document. Both need Finish after the last entry: the table
 * may still be holding rows, and the JSON is not closed before it.
 */
#include "host/plhost/entry_format.h"

#include <algorithm>
#include <charconv>

#include "host/text_codes.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

bool IsAscii(std::string_view bytes) noexcept {
  return std::none_of(bytes.begin(), bytes.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// `ansi` as UTF-8; ASCII is the same bytes in every ANSI code page.
std::string Utf8Of(std::string_view ansi) {
  return IsAscii(ansi) ? std::string(ansi) : host::ToUtf8(ansi, CP_ACP);
}

// Characters, not bytes, so that columns line up for non-ASCII titles.
std::size_t Width(const std::string& utf8) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9 and counts as
  // 1.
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

template <class Number>
void AppendNumber(std::string& out, Number value) {
  // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run out
  // of room. to_chars writes no terminator; result.ptr marks the end.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

}  // namespace

// Escapes control characters, since a line break in a title would split its table row and an
// escape sequence would act on the console. A tab comes out as \x09.
std::string ShownText(std::string_view ansi) {
  const std::string utf8 = Utf8Of(ansi);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080-U+009F, the C1 controls (CSI among them), are C2 80-C2 9F.
      const auto low = static_cast<unsigned char>(utf8[++i]);
      out += "\\u00";
      out += kHex[low >> 4];
      out += kHex[low & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Copies runs of plain characters in one go and breaks them only at an escape. For a"b the quote
// at index 1 flushes "a" and moves `plain` to 2; the append after the loop adds "b". Bytes from
// 0x80 up pass unchanged, so the input must be UTF-8 already.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  std::size_t plain = 0;  // the start of the characters that need no escape
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kLowerHex[c >> 4];
        out += kLowerHex[c & 0xF];
    }
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
  out += '"';
}

std::string JsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonString(out, utf8);
  return out;
}

namespace {

// Most texts are ASCII, which needs no conversion (nor its copy).
void AppendAnsiAsJson(std::string& out, std::string_view ansi) {
  if (IsAscii(ansi)) {
    AppendJsonString(out, ansi);
  } else {
    AppendJsonString(out, host::ToUtf8(ansi, CP_ACP));
  }
}

}  // namespace

TableWriter::TableWriter(BufferedOutput& out) : out_(&out) { held_.reserve(kSizingRows); }

void TableWriter::Add(const Entry& entry) {
  Row row{std::to_string(entry.line), std::to_string(entry.duration), ShownText(entry.title),
          ShownText(entry.path)};
  // Once the widths are fixed, rows are written at once, so memory use does not grow with the
  // playlist.
  if (sized_) {
    Write(row);
    return;
  }
  held_.push_back(std::move(row));
  if (held_.size() == kSizingRows) Size();
}

void TableWriter::Finish() {
  // A playlist with fewer than kSizingRows entries is still held here; an empty one gets its
  // header line alone.
  if (!sized_) Size();
}

// Runs once, from Add or Finish, whichever comes first. The widths start from the headings, so
// that a column is never narrower than its own. A later row with a longer text is not cut; its
// remaining columns just move right.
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
  std::string text;
  PadRight(text, header.line, line_width_);
  text += "  ";
  PadRight(text, header.duration, duration_width_);
  text += "  ";
  PadRight(text, header.title, title_width_);
  text += "  " + header.path + "\n";
  out_->Append(text);
  // The widths must be final before this, as Write pads with them.
  for (const Row& row : held_) Write(row);
  held_.clear();
  held_.shrink_to_fit();
}

void TableWriter::Write(const Row& row) {
  std::string text;
  PadLeft(text, row.line, line_width_);
  text += "  ";
  PadLeft(text, row.duration, duration_width_);
  text += "  ";
  PadRight(text, row.title, title_width_);
  text += "  " + row.path + "\n";
  out_->Append(text);
}

// `playlist` goes in unconverted and so must be UTF-8, unlike the texts of the entries.
JsonWriter::JsonWriter(BufferedOutput& out, const std::string& playlist) : out_(&out) {
  out_->Append("{\n  \"playlist\": " + JsonString(playlist) + ",\n  \"entries\": [");
}

void JsonWriter::Add(const Entry& entry) {
  // The comma goes in front of every entry but the first, so none is left trailing whenever Finish
  // comes. Using text_ again lets its buffer serve entry after entry.
  text_.assign(first_ ? "\n    {\"line\": " : ",\n    {\"line\": ");
  first_ = false;
  AppendNumber(text_, entry.line);
  text_ += ", \"path\": ";
  AppendAnsiAsJson(text_, entry.path);
  text_ += ", \"title\": ";
  AppendAnsiAsJson(text_, entry.title);
  text_ += ", \"duration\": ";
  AppendNumber(text_, entry.duration);
  text_ += '}';
  out_->Append(text_);
}

// With no entries the bracket closes on the same line, giving "entries": [].
void JsonWriter::Finish() { out_->Append(first_ ? "]\n}\n" : "\n  ]\n}\n"); }

}  // namespace jek::plhost
