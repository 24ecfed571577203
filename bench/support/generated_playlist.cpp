// SPDX-License-Identifier: MIT
#include "bench/support/generated_playlist.h"

#include "util/lines.h"

namespace jek::bench {
namespace {

// A small integer hash, so that lengths and durations vary without a table.
uint32_t Mix(uint64_t i) noexcept {
  // Unsigned arithmetic wraps, so the products may overflow freely and still give the same value
  // for the same i.
  uint64_t x = i * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return static_cast<uint32_t>(x);
}

std::string Padded(int64_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  // Pads but never cuts: 7 at width 2 gives "07", while 1234567 at width 6 stays whole.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

// Every choice rests on i or its hash, with different moduli so that the features mix. Entry 5
// gets a UNC path and the file name "05 Track 000005.mp3"; entry 10 gets a title with commas, a
// duration of -1 and an "#EXTINF:" line.
GeneratedEntry MakeEntry(int64_t i) {
  const uint32_t h = Mix(static_cast<uint64_t>(i));
  const std::string artist = "Artist " + std::to_string(h % 997);
  const std::string track = "Track " + Padded(i, 6);
  GeneratedEntry e;
  e.title = artist + " - " + track;
  if (i % 3 == 1) e.title += ", live, " + std::to_string(1970 + h % 50);
  const std::string file = Padded(i % 100, 2) + " " + track + ".mp3";
  if (i % 16 == 5) {
    e.path = "\\\\server\\share\\" + artist + "\\" + file;
  } else {
    e.path = "C:\\Music\\" + artist + "\\Album " + std::to_string(h % 89) + "\\" + file;
  }
  // Other durations run from 60 to 599.
  e.duration = (i % 10 == 0) ? -1 : static_cast<int32_t>(60 + h % 540);
  e.has_ext_inf = (i % 4) != 3;
  return e;
}

PlaylistFile MakePlaylistFile(int64_t entries) {
  PlaylistFile file;
  file.entries = entries;
  file.bytes = "#EXTM3U\r\n";
  for (int64_t i = 0; i < entries; ++i) {
    const GeneratedEntry e = MakeEntry(i);
    if (e.has_ext_inf) {
      file.bytes += "#EXTINF:" + std::to_string(e.duration) + "," + e.title + "\r\n";
    }
    file.bytes += e.path + "\r\n";
  }
  // Views are taken only once the text no longer grows.
  file.lines = util::SplitLines(file.bytes);
  return file;
}

SaveEntry MakeSaveEntry(int64_t i) {
  const GeneratedEntry e = MakeEntry(i);
  // The trailing space stands for has_ext_inf, which SaveEntry has no field for: entry 3 gets
  // none, entry 4 gets one.
  return SaveEntry{e.path + "\r\n", e.has_ext_inf ? e.title + " " : e.title, e.duration};
}

}  // namespace jek::bench
