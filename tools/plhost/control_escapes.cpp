// SPDX-License-Identifier: MIT
#include "tools/plhost/control_escapes.h"

namespace jek::plhost {
namespace {

// Copies UTF-8 text byte by byte, replacing control characters with visible escapes made from
// these digits.
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string EscapeControls(std::string_view utf8, LineFeeds line_feeds) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Must come before the range test below, which includes the line feed and turns it into \x0A.
    if (c == '\n' && line_feeds == LineFeeds::kKept) {
      out += '\n';
    } else if (c < 0x20 || c == 0x7F) {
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
      // Also takes a C2 at the end of the text or before a byte outside 80-9F.
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace jek::plhost
