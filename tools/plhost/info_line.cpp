// SPDX-License-Identifier: MIT
#include "tools/plhost/info_line.h"

#include <algorithm>
#include <cstdint>

#include "util/ascii.h"
#include "util/byte_scan.h"

namespace jek::plhost {
namespace {

// Cuts an info line into duration, attributes and title by one pass over the bytes after the
// marker. The parts are views, valid only as long as the line's own bytes. DurationSeconds is a
// separate step that turns the duration text into a number, so a line with an unreadable duration
// still parses.
constexpr std::string_view kMarker = "#EXTINF:";

using util::AsciiUpper;
using util::FindByte;
using util::IsAsciiBlank;
using util::TrimBlanks;

// The position of the marker in any case, or npos. Every line of a
// conversion comes here, so the '#' it starts with is looked for first.
std::size_t FindMarker(std::string_view line) noexcept {
  for (std::size_t at = FindByte(line, '#'); at != std::string_view::npos;
       at = FindByte(line, '#', at + 1)) {
    // A later '#' would have even less room, so the search ends.
    if (at + kMarker.size() > line.size()) break;
    std::size_t i = 1;
    while (i < kMarker.size() && AsciiUpper(line[at + i]) == kMarker[i]) ++i;
    // On a mismatch the search goes on from the next '#': "##EXTINF:5" matches at 1.
    if (i == kMarker.size()) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<InfoLine> ParseInfoLine(std::string_view line) noexcept {
  const std::size_t at = FindMarker(line);
  if (at == std::string_view::npos) return std::nullopt;
  InfoLine info;
  info.exact_marker = line.substr(at, kMarker.size()) == kMarker;
  std::string_view rest = line.substr(at + kMarker.size());
  std::size_t i = 0;
  while (i < rest.size() && IsAsciiBlank(rest[i])) ++i;
  const std::size_t duration_start = i;
  while (i < rest.size() && !IsAsciiBlank(rest[i]) && rest[i] != ',') ++i;
  info.duration = rest.substr(duration_start, i - duration_start);
  const std::size_t attributes_start = i;
  bool quoted = false;
  // For `-1 id="a,b",Song` the comma inside the quotes is passed over: attributes `id="a,b"`,
  // title `Song`.
  while (i < rest.size() && (quoted || rest[i] != ',')) {
    if (rest[i] == '"') quoted = !quoted;
    ++i;
  }
  // A quote that never closes would take the title with it: the first comma
  // after the duration separates it then.
  if (quoted) i = std::min(rest.find(',', attributes_start), rest.size());
  info.attributes = TrimBlanks(rest.substr(attributes_start, i - attributes_start));
  // A comma at the very end gives an empty title, which differs from none.
  if (i < rest.size()) info.title = rest.substr(i + 1);
  return info;
}

std::optional<int32_t> DurationSeconds(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t whole = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    // Checked at each digit, so `whole` cannot overflow 64 bits however long the text is.
    if (whole > INT32_MAX) return std::nullopt;
  }
  const std::size_t digits = i;
  bool round_up = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    // The first fraction digit alone decides: "12.49" gives 12. The sign comes last, so "-12.5"
    // gives -13.
    round_up = i < text.size() && text[i] >= '5' && text[i] <= '9';
    const std::size_t fraction_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // "5." and ".5" pass, a lone "." does not.
    if (digits == 0 && i == fraction_start) return std::nullopt;
  } else if (digits == 0) {
    return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  if (round_up) ++whole;
  // Rounding can pass the limit: "2147483647.5" gives none.
  if (whole > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(negative ? -whole : whole);
}

}  // namespace jek::plhost
