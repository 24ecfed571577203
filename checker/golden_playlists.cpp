// SPDX-License-Identifier: MIT
#include "checker/golden_playlists.h"

#include "checker/golden_mixtape.h"

namespace jek::check {
namespace {

// The entries of examples/mixtape.m3u (kMixtape), which the plug-in writes
// as tests/wine/golden/mixtape.converted.m3u (kMixtapeWritten).
const std::vector<GoldenEntry> kMixtapeEntries = {
    {"C:\\Music\\Nina Simone\\I Put a Spell on You\\07 Feeling Good.mp3",
     "Nina Simone - Feeling Good ", 245},
    {"C:\\Music\\Miles Davis\\Kind of Blue\\01 So What.mp3", "Miles Davis - So What ", 312},
    {"D:\\Incoming\\Khruangbin - Maria Tambien.mp3", "Khruangbin - Maria Tambien", -1},
    {"\\\\media-server\\radio\\paradise.pls", "Radio Paradise (stream) ", -1},
    {"Music\\Talking Heads\\Remain in Light\\04 Once in a Lifetime.mp3",
     "Talking Heads - Once in a Lifetime ", 198},
};

// Every kind of line a playlist holds. Drive, UNC and relative paths with a
// backslash and a full stop are paths; forward-slash paths, bare file names
// and URLs are not, nor are directives, comments and empty lines; the marker
// counts anywhere in a line; a path without its own info line gets a title
// made from what follows its last backslash or colon, its last four bytes
// dropped first.
constexpr std::string_view kLineKinds =
    "#EXTM3U\r\n"
    "#EXTINF:100,Drive Path\r\n"
    "C:\\Music\\drive.mp3\r\n"
    "#EXTINF:200,UNC Path\r\n"
    "\\\\server\\share\\unc.mp3\r\n"
    "#EXTINF:300,Relative\r\n"
    "..\\music\\relative.mp3\r\n"
    ".\\here.mp3\r\n"
    "C:/Music/forward.mp3\r\n"
    "Music/forward.mp3\r\n"
    "bare.mp3\r\n"
    "http://radio.example/stream.mp3\r\n"
    "#EXTGRP:Jazz\r\n"
    "# a comment, with a comma\r\n"
    "\r\n"
    "Intro #EXTINF:215,Mid, Line\r\n"
    "E:\\x\\marker.mp3\r\n"
    "D:\\x\\odd:name.mp3\r\n"
    "C:\\x\r\n";

const std::vector<GoldenEntry> kLineKindsEntries = {
    // clang-format off
    {"C:\\Music\\drive.mp3", "Drive Path ", 100},
    {"\\\\server\\share\\unc.mp3", "UNC Path ", 200},
    {"..\\music\\relative.mp3", "Relative ", 300},
    {".\\here.mp3", "here", -1},
    {"E:\\x\\marker.mp3", "Mid, Line ", 215},
    {"D:\\x\\odd:name.mp3", "name", -1},
    {"C:\\x", "", -1},
    // clang-format on
};

// A line that is no path right after an info line (a URL) takes the waiting
// title's place with one made from its own text and takes its duration
// along, so the next path gets a title from its file name and duration -1;
// a drive path after leading spaces is no path;
// the next info line's title waits for the next path as usual.
constexpr std::string_view kApart =
    "#EXTINF:120,Stream Title\r\n"
    "http://radio.example/live.mp3\r\n"
    "  C:\\Music\\spaced.mp3\r\n"
    "D:\\Music\\after.mp3\r\n"
    "#EXTINF:130,Replaced\r\n"
    "D:\\Music\\replaced.mp3\r\n";

const std::vector<GoldenEntry> kApartEntries = {
    {"D:\\Music\\after.mp3", "after", -1},
    {"D:\\Music\\replaced.mp3", "Replaced ", 130},
};

// Both flags each way: titles from info lines or from file names, with the
// file name's last four bytes or without.
constexpr std::string_view kFlags =
    "#EXTINF:215,Ignored Title\r\n"
    "C:\\Music\\song.mp3\r\n"
    "D:\\x\\no-ext\r\n";

const std::vector<GoldenEntry> kFlagsEntries = {
    {"C:\\Music\\song.mp3", "song.mp3", 0},
    {"D:\\x\\no-ext", "no-ext", -1},
};

const std::vector<GoldenEntry> kFlagsStripEntries = {
    {"C:\\Music\\song.mp3", "song", 0},
    {"D:\\x\\no-ext", "no", -1},
};

const std::vector<GoldenEntry> kFlagsInfoEntries = {
    {"C:\\Music\\song.mp3", "Ignored Title ", 215},
    {"D:\\x\\no-ext", "no-ext", -1},
};

// The extension as a host may pass it: any case of ".m3u" reads, anything
// else reads nothing.
constexpr std::string_view kOneEntry =
    "#EXTINF:215,Artist - Song\r\n"
    "C:\\Music\\song.mp3\r\n";

const std::vector<GoldenEntry> kOneEntryEntries = {
    {"C:\\Music\\song.mp3", "Artist - Song ", 215},
};

// Titles that end in a space get an "#EXTINF:" line, others none; an empty
// title none; a comma inside a title stays.
const std::vector<GoldenEntry> kEntries = {
    {"C:\\Music\\song.mp3", "Artist - Song ", 215},
    {"D:\\Other\\untitled.mp3", "", -1},
    {"E:\\a.mp3", "Already spaced ", 30},
    {"\\\\server\\share\\b.mp3", "Last, First ", 7},
};

constexpr std::string_view kEntriesWritten =
    "#EXTM3U\r\n"
    "#EXTINF:215,Artist - Song \r\n"
    "C:\\Music\\song.mp3\r\n"
    "D:\\Other\\untitled.mp3\r\n"
    "#EXTINF:30,Already spaced \r\n"
    "E:\\a.mp3\r\n"
    "#EXTINF:7,Last, First \r\n"
    "\\\\server\\share\\b.mp3\r\n";

// A second playlist in the same load, after the first was taken and
// cleared: no header again, and the duration each entry was given.
const std::vector<GoldenEntry> kSecond = {
    {"F:\\b.mp3", "Second ", -5},
    {"F:\\c.mp3", "", 0},
    {"F:\\d.mp3", " ", 2147483647},
};

constexpr std::string_view kSecondWritten =
    "#EXTINF:-5,Second \r\n"
    "F:\\b.mp3\r\n"
    "F:\\c.mp3\r\n"
    "#EXTINF:2147483647, \r\n"
    "F:\\d.mp3\r\n";

const GoldenRead kReads[] = {
    {"mixtape", kMixtape, 1, 1, kMixtapeEntries},
    {"line kinds", kLineKinds, 1, 1, kLineKindsEntries},
    {"apart", kApart, 1, 1, kApartEntries},
    {"flags off", kFlags, 0, 0, kFlagsEntries},
    {"file-name titles", kFlags, 1, 0, kFlagsStripEntries},
    {"info titles, whole file names", kFlags, 0, 1, kFlagsInfoEntries},
    {"extension .M3U", kOneEntry, 1, 1, kOneEntryEntries, ".M3U"},
    {"extension .M3u", kOneEntry, 1, 1, kOneEntryEntries, ".M3u"},
    {"extension m3u", kOneEntry, 1, 1, {}, "m3u"},
    {"extension *.M3U", kOneEntry, 1, 1, {}, "*.M3U"},
    {"extension .m3u8", kOneEntry, 1, 1, {}, ".m3u8"},
    {"extension .m3", kOneEntry, 1, 1, {}, ".m3"},
    {"extension .txt", kOneEntry, 1, 1, {}, ".txt"},
    {"no extension", kOneEntry, 1, 1, {}, ""},
};

const GoldenWrite kWrites[] = {
    {"mixtape", {{kMixtapeEntries, kMixtapeWritten}}},
    {"entries", {{kEntries, kEntriesWritten}}},
    {"two playlists", {{kEntries, kEntriesWritten}, {kSecond, kSecondWritten}}},
};

}  // namespace

std::span<const GoldenRead> GoldenReads() { return kReads; }
std::span<const GoldenWrite> GoldenWrites() { return kWrites; }

}  // namespace jek::check
