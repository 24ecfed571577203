/* SPDX-License-Identifier: MIT */
// Text from files and names made safe to show on a terminal: control
// characters, which could move the cursor, retitle the window or break a
// message in two, shown as escapes.
#pragma once

#include <string>
#include <string_view>

namespace jek::plhost {

// Which line feeds EscapeControls keeps.
enum class LineFeeds { kEscaped, kKept };

// `utf8` with U+0000-U+001F and U+007F shown as \xHH and the C1 controls
// U+0080-U+009F as \u00HH (uppercase hex digits); line feeds kept as they
// are when asked (for whole messages, whose lines end in them). Throws
// std::bad_alloc.
std::string EscapeControls(std::string_view utf8, LineFeeds line_feeds = LineFeeds::kEscaped);

}  // namespace jek::plhost
