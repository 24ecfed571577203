/* SPDX-License-Identifier: MIT */
// Cutting a text held whole into lines: one line at a time, or the lines of
// the whole text at once. (A text that arrives in blocks has plhost's
// BlockLineSplitter, which these are the oracle of in its tests.)
#pragma once

#include <string_view>
#include <vector>

namespace jek::util {

// The bytes of `rest` up to its first line break, which are taken off `rest`
// with the break; the whole of `rest` when it has none. The breaks are the
// bytes of `breaks`, a CR followed by LF counting as one break when `breaks`
// holds CR: CR LF, LF and a lone CR by default. Every other byte (NUL
// included) stays in the line. Never throws.
constexpr std::string_view TakeLine(std::string_view& rest,
                                    std::string_view breaks = "\r\n") noexcept {
  const std::size_t end = rest.find_first_of(breaks);
  const std::string_view line = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = {};
    return line;
  }
  const bool cr_lf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
  rest.remove_prefix(end + (cr_lf ? 2 : 1));
  return line;
}

// The bytes of `rest` up to its first line feed, which are taken off `rest`
// with it, as programs write their output lines: a CR that ends the line
// (of CR LF, or at the very end) is dropped; every other byte stays. Never
// throws.
constexpr std::string_view TakeFeedLine(std::string_view& rest) noexcept {
  std::string_view line = TakeLine(rest, "\n");
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The lines of `text` with their breaks removed (TakeLine's default breaks).
// A last line without a break counts; the empty text after a final break
// does not. Throws std::bad_alloc.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) lines.push_back(TakeLine(text));
  return lines;
}

}  // namespace jek::util
