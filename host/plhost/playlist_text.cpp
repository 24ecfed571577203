/*
 * Picks a decoding from the byte order mark and splits the text into lines. Marked text passes
 * through UTF-16 on its way to the ANSI code page, and AddWideLine records a problem for a line
 * that changed on the way; unmarked bytes are split and copied. UTF-8 is split before it is
 * converted, so a bad sequence is charged to its own line, while UTF-16 is widened first, because
 * a line break there is a two-byte unit.
 */
#include "host/plhost/playlist_text.h"

#include "host/plhost/playlist_lines.h"
#include "host/text_codes.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// The empty case is answered first: MultiByteToWideChar returns 0 for a length of zero, the same
// value it gives for invalid input.
bool IsValidUtf8(std::string_view bytes) {
  return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0) != 0;
}

// Converts one line of text to the ANSI code page, noting what was lost.
void AddWideLine(PlaylistText& text, std::wstring_view line, bool invalid_utf8) {
  bool replaced = false;
  text.lines.push_back(host::WideToAnsiReplacing(line, &replaced));
  const int number = static_cast<int>(text.lines.size());
  // A line adds at most one problem; invalid UTF-8 takes precedence over characters lost in the
  // code page.
  if (invalid_utf8) {
    text.problems.push_back({number, "bytes that are not UTF-8 were replaced"});
  } else if (replaced) {
    text.problems.push_back({number, "characters that code page " +
                                         std::to_string(host::AnsiCodePage()) +
                                         " cannot hold were replaced"});
  }
}

std::wstring Utf16Units(std::string_view bytes, bool big_endian) {
  // The division drops an odd last byte: 5 bytes give 2 units.
  std::wstring wide(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    // The bytes 0x41 0x00 give 0x0041 in little endian and 0x4100 in big endian.
    wide[i] = static_cast<wchar_t>(big_endian ? first << 8 | second : second << 8 | first);
  }
  return wide;
}

}  // namespace

PlaylistText DecodePlaylist(std::string_view bytes) {
  PlaylistText text;
  if (bytes.starts_with(kUtf8Bom)) {
    text.encoding = TextEncoding::kUtf8;
    for (std::string_view line : SplitLines(bytes.substr(kUtf8Bom.size()))) {
      AddWideLine(text, host::Utf8ToWide(line), !IsValidUtf8(line));
    }
  } else if (bytes.starts_with(kUtf16LeBom) || bytes.starts_with(kUtf16BeBom)) {
    const bool big_endian = bytes.starts_with(kUtf16BeBom);
    text.encoding = big_endian ? TextEncoding::kUtf16Be : TextEncoding::kUtf16Le;
    const std::string_view units = bytes.substr(2);
    text.odd_utf16_length = units.size() % 2 != 0;
    const std::wstring wide = Utf16Units(units, big_endian);
    for (std::wstring_view line : SplitLines(std::wstring_view(wide))) {
      AddWideLine(text, line, false);
    }
  } else {
    text.nul_without_bom = bytes.find('\0') != std::string_view::npos;
    for (std::string_view line : SplitLines(bytes)) text.lines.emplace_back(line);
  }
  return text;
}

const char* EncodingName(TextEncoding encoding) noexcept {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "UTF-8";
    case TextEncoding::kUtf16Le:
      return "UTF-16 LE";
    case TextEncoding::kUtf16Be:
      return "UTF-16 BE";
    case TextEncoding::kAnsi:
      break;
  }
  return "ANSI";
}

}  // namespace jek::plhost
