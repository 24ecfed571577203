/*
 * Holds the playlists and entries that the golden checks compare with, as fixed data behind two
 * accessors. A read case pairs playlist text and flags with the entries due from it; a write case
 * pairs entries with the text due. The mixtape entries serve both, so the expected result of
 * reading is also the input for writing.
 */
#include "host/check/golden_playlists.h"

namespace jek::check {
namespace {

constexpr std::string_view kMixtape =
    "#EXTM3U\r\n"
    "#EXTINF:245,Nina Simone - Feeling Good\r\n"
    "C:\\Music\\Nina Simone\\I Put a Spell on You\\07 Feeling Good.mp3\r\n"
    "#EXTINF:312,Miles Davis - So What\r\n"
    "C:\\Music\\Miles Davis\\Kind of Blue\\01 So What.mp3\r\n"
    "\r\n"
    "# Copied in by hand with no info line: its title comes from the file name\r\n"
    "D:\\Incoming\\Khruangbin - Maria Tambien.mp3\r\n"
    "#EXTINF:-1,Radio Paradise (stream)\r\n"
    "\\\\media-server\\radio\\paradise.pls\r\n"
    "#EXTINF:198,Talking Heads - Once in a Lifetime\r\n"
    "Music\\Talking Heads\\Remain in Light\\04 Once in a Lifetime.mp3\r\n";

// Titles taken from an info line end in an added space, while the one derived from a file name has
// none and loses its ".mp3". That entry has no info line, hence the duration -1.
const std::vector<GoldenEntry> kMixtapeEntries = {
    {"C:\\Music\\Nina Simone\\I Put a Spell on You\\07 Feeling Good.mp3",
     "Nina Simone - Feeling Good ", 245},
    {"C:\\Music\\Miles Davis\\Kind of Blue\\01 So What.mp3", "Miles Davis - So What ", 312},
    {"D:\\Incoming\\Khruangbin - Maria Tambien.mp3", "Khruangbin - Maria Tambien", -1},
    {"\\\\media-server\\radio\\paradise.pls", "Radio Paradise (stream) ", -1},
    {"Music\\Talking Heads\\Remain in Light\\04 Once in a Lifetime.mp3",
     "Talking Heads - Once in a Lifetime ", 198},
};

// Not a copy of the text read: the blank line and the comment are gone, turning 12 lines into 10.
// The stream keeps its info line despite a duration of -1, so the title decides and not the
// duration.
constexpr std::string_view kMixtapeWritten =
    "#EXTM3U\r\n"
    "#EXTINF:245,Nina Simone - Feeling Good \r\n"
    "C:\\Music\\Nina Simone\\I Put a Spell on You\\07 Feeling Good.mp3\r\n"
    "#EXTINF:312,Miles Davis - So What \r\n"
    "C:\\Music\\Miles Davis\\Kind of Blue\\01 So What.mp3\r\n"
    "D:\\Incoming\\Khruangbin - Maria Tambien.mp3\r\n"
    "#EXTINF:-1,Radio Paradise (stream) \r\n"
    "\\\\media-server\\radio\\paradise.pls\r\n"
    "#EXTINF:198,Talking Heads - Once in a Lifetime \r\n"
    "Music\\Talking Heads\\Remain in Light\\04 Once in a Lifetime.mp3\r\n";

// Without "#EXTINF:" titles, and with the extension kept in derived ones.
constexpr std::string_view kFlags =
    "#EXTINF:215,Ignored Title\r\n"
    "C:\\Music\\song.mp3\r\n"
    "D:\\x\\no-ext\r\n";

// The ignored info line still leaves a trace: the first duration is 0, neither the 215 of the text
// nor the -1 of an entry without such a line.
const std::vector<GoldenEntry> kFlagsEntries = {
    {"C:\\Music\\song.mp3", "song.mp3", 0},
    {"D:\\x\\no-ext", "no-ext", -1},
};

// Titles that end in a space get an "#EXTINF:" line, others none; an empty
// title none; a comma inside a title stays.
const std::vector<GoldenEntry> kEntries = {
    {"C:\\Music\\song.mp3", "Artist - Song ", 215},
    {"D:\\Other\\untitled.mp3", "", -1},
    {"E:\\a.mp3", "Already spaced ", 30},
    {"\\\\server\\share\\b.mp3", "Last, First ", 7},
};

// Four entries give eight lines: the header, four paths and three info lines.
constexpr std::string_view kEntriesWritten =
    "#EXTM3U\r\n"
    "#EXTINF:215,Artist - Song \r\n"
    "C:\\Music\\song.mp3\r\n"
    "D:\\Other\\untitled.mp3\r\n"
    "#EXTINF:30,Already spaced \r\n"
    "E:\\a.mp3\r\n"
    "#EXTINF:7,Last, First \r\n"
    "\\\\server\\share\\b.mp3\r\n";

// Keep these rows below the vectors they use: objects at namespace scope that need run-time
// initialisation are built in order of definition within a file. The numbers switch both strip_ext
// and use_ext_inf on, then both off.
const GoldenRead kReads[] = {
    {"mixtape", kMixtape, 1, 1, kMixtapeEntries},
    {"flags off", kFlags, 0, 0, kFlagsEntries},
};

const GoldenWrite kWrites[] = {
    {"mixtape", kMixtapeEntries, kMixtapeWritten},
    {"entries", kEntries, kEntriesWritten},
};

}  // namespace

// The spans stay valid for the whole run, as they view static arrays.
std::span<const GoldenRead> GoldenReads() { return kReads; }
std::span<const GoldenWrite> GoldenWrites() { return kWrites; }

}  // namespace jek::check
