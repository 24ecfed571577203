// SPDX-License-Identifier: MIT
#include "tools/plhost/ansi_line.h"

#include "host/windows_api.h"
#include "util/text_codes.h"

namespace jek::plhost {

// Turns UTF-8 into ANSI text or the reason it cannot be, checking the bytes first and the replaced
// characters after. The empty text is tested apart because MultiByteToWideChar fails on a length
// of 0; without an output buffer the call only measures.
bool IsUtf8(std::string_view bytes) noexcept {
  return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0) != 0;
}

std::variant<std::string, AnsiLineError> ExactAnsi(std::string_view utf8) {
  if (!IsUtf8(utf8)) return AnsiLineError{"bytes that are not UTF-8"};
  bool replaced = false;
  std::string ansi = util::WideToAnsiReplacing(util::Utf8ToWide(utf8), &replaced);
  if (replaced) {
    return AnsiLineError{"characters that code page " + std::to_string(util::AnsiCodePage()) +
                         " cannot hold"};
  }
  return ansi;
}

}  // namespace jek::plhost
