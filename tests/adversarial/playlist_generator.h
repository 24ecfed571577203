/* SPDX-License-Identifier: MIT */
// Playlists of other players, generated from a seed, each line with what
// adapt must make of it: the facts the content suite checks plhost against.
// Texts are UTF-8 until Encode gives the file's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace jek::adversary {

enum class LineKind {
  kMedia,  // a local media line
  kUrl,    // a network URL: never an entry
  kInfo,   // an #EXTINF: line (leniently read)
  kOther,  // a directive, a comment, #EXTM3U: dropped
  kBlank,  // nothing but blanks
};

// What must become of a local media line.
enum class Fate {
  kEntry,     // an entry of OUT with `path`
  kReported,  // reported as IN:LINE:, no entry
  kEither,    // one or the other (the plug-in decides)
};

struct GeneratedLine {
  std::string text;
  LineKind kind = LineKind::kBlank;
  // kMedia:
  Fate fate = Fate::kEntry;
  std::string path;  // the path adapt must write, UTF-8
  // kInfo: the title and duration a media line after it must get. `title`
  // none: derived from the path; `title_bad`: the title cannot be written
  // (reported, the entry gets the derived one).
  std::optional<std::string> title;
  int32_t duration = -1;
  bool title_bad = false;
  bool holds_info = false;  // a title or a duration to lose
  // A byte order mark before it in the file, as playlists joined into one
  // carry (never on the first line): no character of the line.
  bool marked = false;
};

enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be, kAnsi };

struct GeneratedPlaylist {
  std::vector<GeneratedLine> lines;
  Encoding encoding = Encoding::kUtf8;
  std::vector<std::string> line_ends;  // one a line; the last may be ""
  // The playlist shown for a failure message, line by line, escaped.
  std::string Describe() const;
};

// A playlist of about `size` lines of every kind, in a random encoding with
// random line ends; with `code_page_only`, only characters that the ANSI
// code page holds. Never throws but std::bad_alloc.
GeneratedPlaylist GeneratePlaylist(std::mt19937_64& random, int size, bool code_page_only);

// The playlist of the content suite's case `seed`, of 1 to `size` lines: for
// adapt, or with `for_convert` for convert (only characters that the ANSI
// code page holds, from another generator than adapt's of the same seed).
// Never throws but std::bad_alloc.
GeneratedPlaylist CasePlaylist(uint64_t seed, bool for_convert, int size);

// The file's bytes: the lines in its encoding, each with its line end (a
// byte order mark first for kUtf8Bom and UTF-16, and before each marked
// line: U+FEFF in the file's encoding, EF BB BF in an ANSI file). kAnsi lines are written
// in the ANSI code page (the generator gives them only characters it holds,
// never two non-ASCII ones side by side, so that no line reads as UTF-8).
// Throws std::bad_alloc.
std::string Encode(const GeneratedPlaylist& playlist);

}  // namespace jek::adversary
