// A playlist file's bytes turned into the lines a host passes to the
// plug-in, which reads the ANSI code page only. A file that starts with a
// byte order mark is UTF-8 or UTF-16 (little or big endian); its text is
// converted to the ANSI code page line by line. Any other file is taken as
// ANSI bytes, unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jek::plhost {

enum class TextEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

// A line whose text did not convert exactly: its number (1-based) and why.
struct LineProblem {
  int line = 0;
  std::string message;
};

struct PlaylistText {
  TextEncoding encoding = TextEncoding::kAnsi;
  std::vector<std::string> lines;     // ANSI bytes, breaks removed (as SplitLines)
  std::vector<LineProblem> problems;  // in line order
  bool nul_without_bom = false;       // an ANSI file with NUL bytes: likely not text
  bool odd_utf16_length = false;      // UTF-16 with a last odd byte, which was dropped
};

// Decodes `bytes` as above. Characters that the ANSI code page cannot hold
// are replaced by its default character and reported; so are bytes that are
// not UTF-8 in a UTF-8 file. Never throws but std::bad_alloc.
PlaylistText DecodePlaylist(std::string_view bytes);

// The name of an encoding for messages ("UTF-8", "UTF-16 LE", ...).
const char* EncodingName(TextEncoding encoding) noexcept;

}  // namespace jek::plhost
