// SPDX-License-Identifier: MIT
#include "reader/line_scan.h"

#include <array>
#include <cstring>

#include "core/byte_search.h"

namespace jek {
namespace {

constexpr std::string_view kMarker = "#EXTINF:";

int32_t Position(const char* at, const char* start) noexcept {
  return static_cast<int32_t>(at - start + 1);
}

// Whether the marker starts at byte i of `line`.
bool MarkerAt(std::string_view line, std::size_t i) noexcept {
  return line.size() - i >= kMarker.size() &&
         std::memcmp(line.data() + i, kMarker.data(), kMarker.size()) == 0;
}

// Whether the marker stands anywhere in `line`: every '#' is a candidate.
// The search is written out here rather than called: it runs for every drive
// path, and a call out for it makes the reader a few per cent slower.
bool HoldsMarker(std::string_view line) noexcept {
  const char* const start = line.data();
  const char* const end = start + line.size();
  for (const char* p = start; p < end;) {
    const char* hash = FindByte(p, static_cast<std::size_t>(end - p), '#');
    if (hash == nullptr) return false;
    if (MarkerAt(line, static_cast<std::size_t>(hash - start))) return true;
    p = hash + 1;
  }
  return false;
}

// Position of the first comma at or after byte `from`. The comma of an
// "#EXTINF:" line follows a duration of a few digits: the first bytes are
// looked at inline, where a call would cost more than the search.
int32_t FirstComma(std::string_view line, std::size_t from) noexcept {
  constexpr std::size_t kInline = 8;
  const char* const p = line.data();
  const std::size_t n = line.size();
  const std::size_t inline_end = n - from > kInline ? from + kInline : n;
  for (std::size_t i = from; i < inline_end; ++i) {
    if (p[i] == ',') return static_cast<int32_t>(i + 1);
  }
  if (inline_end == n) return 0;
  const char* comma = FindByte(p + inline_end, n - inline_end, ',');
  return comma ? Position(comma, p) : 0;
}

enum ByteClass : uint8_t {
  kComma = 1,
  kColon = 2,
  kBackslash = 4,
  kFullStop = 8,
  kHash = 16,
};

constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> classes{};
  classes[static_cast<uint8_t>(',')] = kComma;
  classes[static_cast<uint8_t>(':')] = kColon;
  classes[static_cast<uint8_t>('\\')] = kBackslash;
  classes[static_cast<uint8_t>('.')] = kFullStop;
  classes[static_cast<uint8_t>('#')] = kHash;
  return classes;
}();

// Every question in one pass, for the lines that the shortcuts below leave.
LineScan ScanEveryByte(std::string_view line) noexcept {
  const std::size_t n = line.size();
  const char* const p = line.data();
  int32_t comma = 0, colon = 0, drive = 0;
  bool backslash = false, full_stop = false, marker = false;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t c = kClasses[static_cast<uint8_t>(p[i])];
    if (c == 0) continue;
    const auto at = static_cast<int32_t>(i + 1);
    switch (c) {
      case kComma:
        if (comma == 0) comma = at;
        break;
      case kColon:
        if (colon == 0) colon = at;
        if (drive == 0 && i + 1 < n && p[i + 1] == '\\') drive = at;
        break;
      case kBackslash:
        backslash = true;
        break;
      case kFullStop:
        full_stop = true;
        break;
      default:  // kHash
        marker = marker || MarkerAt(line, i);
        break;
    }
  }
  if (marker) return {LineKind::kExtInf, comma, colon};
  if (n == 0 || p[0] == '#') return {LineKind::kDirective};
  const bool path = (drive == 2 || (backslash && full_stop)) && drive <= 2;
  return {path ? LineKind::kPath : LineKind::kOther};
}

}  // namespace

LineScan ScanLine(std::string_view line) noexcept {
  const char* const p = line.data();
  const std::size_t n = line.size();
  if (MarkerAt(line, 0)) {
    // The marker holds the line's first colon and no comma.
    return {LineKind::kExtInf, FirstComma(line, kMarker.size()),
            static_cast<int32_t>(kMarker.size())};
  }
  // A drive path: its first ":\" is at 2 (none can start at 1 before a ':'),
  // so only a leading '#' or a marker further on can make it anything else.
  if (n >= 3 && p[1] == ':' && p[2] == '\\' && p[0] != '#' && !HoldsMarker(line)) {
    return {LineKind::kPath};
  }
  return ScanEveryByte(line);
}

}  // namespace jek
