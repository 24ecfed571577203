/* SPDX-License-Identifier: MIT */
// Rewriting the lines of a playlist that another player wrote into entries
// that the plug-in reads: the pure part of `plhost adapt`, on UTF-8 text,
// one line at a time. Which lines the plug-in then takes, and the code page,
// are the command's (adapt_command.cpp).
//
// A media line (not blank, not a '#' line) is local unless it is a network
// URL (a scheme of two or more characters before "://", other than file).
// A local one becomes a path: a file:// URL percent-decoded to the path it
// names (its query and fragment dropped), blanks around it trimmed, forward
// slashes turned into backslashes, and a relative name that lacks a
// backslash or a full stop given ".\" in front (so "song.mp3" becomes
// ".\song.mp3", "C:song.mp3" "C:.\song.mp3"). A local media line is left
// out, with the reason, when its path would not come back as a path: a
// file URL that names none, a file URL with an escaped slash (%2F, a slash
// inside a name), a path holding a control character (an escape such as
// %0D%0A would cut the line or add one), a path holding the plug-in's own
// marker "#EXTINF:".
// A line that starts with "#EXTINF:" (read leniently, see info_line.h)
// gives the next media line its title and duration; its attributes are
// dropped. One that no media line takes (another comes first, or the
// playlist ends) is lost, and told. Other '#' lines are dropped, comments
// that mention the marker too ("#EXTM3U" also, which the writer writes
// itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jek::plhost {

// A local media line rewritten, UTF-8.
struct AdaptedEntry {
  int64_t line = 0;  // the media line
  std::string path;
  int64_t info_line = 0;             // the #EXTINF: line that gave title or duration; 0 for none
  std::optional<std::string> title;  // its title, as it stands after the comma
  int32_t duration = -1;             // its duration in whole seconds; -1 for none

  // Whether the #EXTINF: line gave anything to keep: a title that is not
  // blank, or a duration.
  bool HoldsInfo() const noexcept;
};

// How many lines of each kind were met and rewritten; 64-bit, as a
// playlist may hold more lines than 32 bits count.
struct AdaptTally {
  int64_t local_lines = 0;      // local media lines
  int64_t network_urls = 0;     // media lines left out as network URLs
  int64_t file_urls = 0;        // file:// URLs decoded
  int64_t url_queries = 0;      // file:// URLs whose query or fragment was dropped
  int64_t forward_slashes = 0;  // paths whose forward slashes became backslashes
  int64_t dotted = 0;           // relative names given ".\"
  int64_t trimmed = 0;          // media lines with blanks around them
  int64_t info_lines = 0;       // #EXTINF: lines
  int64_t attributes = 0;       // #EXTINF: lines whose attributes were dropped
  int64_t rounded = 0;          // durations with a fraction, rounded
  int64_t bad_durations = 0;    // durations that are no number, written as -1
  int64_t huge_durations = 0;   // numbers beyond 32 bits of seconds, written as -1
  int64_t other_lines = 0;      // '#' lines other than "#EXTM3U" and #EXTINF: lines, dropped
};

// What one line gave.
struct AdaptStep {
  // kDropped: a '#' line other than "#EXTM3U" and #EXTINF: lines, which
  // the writer writes none of.
  enum class Kind { kNothing, kEntry, kNetworkUrl, kDropped, kLeftOut };
  Kind kind = Kind::kNothing;
  AdaptedEntry entry;  // for kEntry; for kLeftOut its line, #EXTINF: fields and path so far
  std::string reason;  // for kLeftOut and kDropped: why, worded to follow "left out: "
  // An #EXTINF: line that held something and that this line's #EXTINF: line
  // took the place of, before any media line took it.
  std::optional<AdaptedEntry> superseded;
};

class LineAdapter {
 public:
  // Line `number` of the playlist, UTF-8 without its line break; lines come
  // in order. Counts it in the tally. Throws nothing but std::bad_alloc.
  AdaptStep Feed(int64_t number, std::string_view line);

  // At the end of the playlist: the #EXTINF: line that no media line took,
  // when it held something. Throws nothing.
  std::optional<AdaptedEntry> Finish() noexcept;

  const AdaptTally& tally() const noexcept { return tally_; }

 private:
  std::optional<AdaptedEntry> info_;  // the #EXTINF: line waiting for its media line
  AdaptTally tally_;
};

// The path that the file URL `url` ("file:///C:/a%20b.mp3", "file://server/
// share/x.mp3", "file:/home/u/x.mp3") names, percent-decoded, with forward
// slashes, without its query ("?...") and fragment ("#..."); none when `url`
// is no file URL. The older spellings of a drive are read as the drive:
// "C|" for "C:" ("file:///C|/a.mp3"), and a drive where the host stands
// ("file://C:/a.mp3"). Escapes that spell no UTF-8 character name bytes of
// the ANSI code page, as older players wrote them ("M%FCsic" is "Müsic" in
// code page 1252). Never throws but std::bad_alloc.
std::optional<std::string> FileUrlPath(std::string_view url);

// Whether `line` is a network URL: a scheme of two or more characters
// (letter first, then letters, digits, '+', '-', '.') before "://", other
// than "file". Never throws.
bool IsNetworkUrl(std::string_view line) noexcept;

}  // namespace jek::plhost
