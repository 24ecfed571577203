// SPDX-License-Identifier: MIT
#include "util/quoting.h"

#include "util/hex.h"

namespace jek::util {
namespace {

void AppendHexByte(std::string& out, unsigned char byte) {
  out += kUpperHexDigits[byte >> 4];
  out += kUpperHexDigits[byte & 0xF];
}

}  // namespace

std::string EscapeControls(std::string_view utf8, LineFeeds line_feeds) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n' && line_feeds == LineFeeds::kKept) {
      out += '\n';
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      AppendHexByte(out, c);
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080-U+009F, the C1 controls (CSI among them), are C2 80-C2 9F.
      out += "\\u00";
      AppendHexByte(out, static_cast<unsigned char>(utf8[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Quoted(std::string_view utf8) { return "'" + EscapeControls(utf8) + "'"; }

std::string CLiteral(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      text += "\\x";
      AppendHexByte(text, byte);
    } else {
      text += c;
    }
  }
  return text + "\"";
}

}  // namespace jek::util
