/* SPDX-License-Identifier: MIT */
// Texts from files and names quoted for messages: control characters, which
// could move the cursor, retitle the window or break a message in two,
// shown as escapes.
#pragma once

#include <string>
#include <string_view>

namespace jek::util {

// Which line feeds EscapeControls keeps.
enum class LineFeeds { kEscaped, kKept };

// `utf8` with U+0000-U+001F and U+007F shown as \xHH and the C1 controls
// U+0080-U+009F as \u00HH (uppercase hex digits); line feeds kept as they
// are when asked (for whole messages, whose lines end in them). Throws
// std::bad_alloc.
std::string EscapeControls(std::string_view utf8, LineFeeds line_feeds = LineFeeds::kEscaped);

// `utf8` in single quotes, as messages name files: 'out.m3u', a line feed
// in the name shown as \x0A (EscapeControls). Throws std::bad_alloc.
std::string Quoted(std::string_view utf8);

// Bytes of any code page as a C-like literal in double quotes: printable
// ASCII as it is, '"' and '\' after a backslash, CR and LF as \r and \n,
// every other byte as \xHH: "#EXTM3U\r\n". Throws std::bad_alloc.
std::string CLiteral(std::string_view bytes);

}  // namespace jek::util
