// SPDX-License-Identifier: MIT
#include "tests/adversarial/playlist_generator.h"

#include <algorithm>
#include <stdexcept>

#include "host/windows_api.h"
#include "util/text_codes.h"

namespace jek::adversary {
namespace {

using Random = std::mt19937_64;

int Uniform(Random& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}
bool Chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }
template <class T>
const T& Pick(Random& random, const std::vector<T>& from) {
  return from[static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(from.size()) - 1))];
}

// Characters of names: those any code page holds, those code page 1252 holds
// (U+00C0-U+00FF, which a line alone never makes valid UTF-8 of), and
// those it does not.
const std::string kAscii = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const std::vector<std::string> kLatin = {"\xC3\xA9", "\xC3\xBC", "\xC3\xB1", "\xC3\x98",
                                         "\xC3\x9F"};
const std::vector<std::string> kForeign = {"\xD0\x96", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};

struct Style {
  bool ansi = false;  // the playlist is written in the ANSI code page
};

char AsciiChar(Random& random) { return kAscii[static_cast<std::size_t>(Uniform(random, 0, 61))]; }

// A word of a name: two ASCII characters first, then more, maybe a blank, an
// underscore or a Latin letter (each followed by an ASCII character).
std::string Word(Random& random) {
  std::string word{AsciiChar(random), AsciiChar(random)};
  const int more = Uniform(random, 0, 6);
  for (int i = 0; i < more; ++i) {
    const int what = Uniform(random, 0, 9);
    if (what == 0) word += ' ';
    if (what == 1) word += '_';
    if (what == 2) word += Pick(random, kLatin);
    word += AsciiChar(random);
  }
  return word;
}

std::string HexByte(Random& random, unsigned char byte) {
  const char* digits = Chance(random, 0.5) ? "0123456789ABCDEF" : "0123456789abcdef";
  return std::string{'%', digits[byte >> 4], digits[byte & 15]};
}

// `path` (forward slashes) as the path part of a URL: every byte but the
// unreserved ones escaped, now and then an unreserved one too; a slash
// never, since an escaped one is a slash inside a name.
std::string Escaped(Random& random, const std::string& path) {
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/') {
      out += c;
      continue;
    }
    const bool plain = (byte < 0x80 && std::isalnum(byte)) || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/' || c == ':';
    out += plain && !Chance(random, 0.05) ? std::string(1, c) : HexByte(random, byte);
  }
  return out;
}

// An escape of a byte of any value, or none, to go inside the file name
// `name` of `line`'s path: the path gets the character it stands for, or
// the line is reported when it stands for a control character, a slash
// inside a name or a byte the ANSI code page has no character for.
std::string EscapeInName(Random& random, GeneratedLine& line, const std::string& name) {
  if (!Chance(random, 0.5)) return {};
  const auto byte = static_cast<unsigned char>(Uniform(random, 0, 255));
  std::string escape = HexByte(random, byte);
  const std::size_t name_at = line.path.size() - name.size() + 1;
  if (byte < 0x20 || byte == 0x7F || byte == '/') {
    line.fate = Fate::kReported;  // a control character, or a slash inside a name
  } else if (byte >= 0x80) {
    // Alone, no UTF-8: a byte of the ANSI code page, as older players
    // escaped them; reported when the code page has no character for it.
    const std::string character = util::ToUtf8(std::string(1, char(byte)), CP_ACP);
    bool replaced = false;
    const std::string back = util::WideToAnsiReplacing(util::Utf8ToWide(character), &replaced);
    if (replaced || back != std::string(1, char(byte))) {
      line.fate = Fate::kReported;
    } else {
      line.path.insert(name_at, character);
    }
  } else {
    line.path.insert(name_at, 1, char(byte));
  }
  return escape;
}

// The file URL of the media line `line` whose path, with forward slashes,
// is `url_path`, its file name `name` and its `root` a drive (0) or a
// server (1): escapes here and there, an escape inside the name
// (EscapeInName), the spellings of a drive older players wrote, and a query
// or fragment.
std::string FileUrl(Random& random, GeneratedLine& line, const std::string& url_path,
                    const std::string& name, int root) {
  // An escape of any byte value inside the file name, between two ASCII
  // characters.
  const std::size_t at = url_path.size() - name.size() + 1;
  const std::string escape = EscapeInName(random, line, name);
  // The "//" before a server is the URL's own, never escaped.
  const std::size_t literal = root == 1 ? 2 : 0;
  std::string url = url_path.substr(0, literal) +
                    Escaped(random, url_path.substr(literal, at - literal)) + escape +
                    Escaped(random, url_path.substr(at));
  if (root == 0) {
    // The drive as older players spelled it too: "C|", and where the host
    // stands ("file://C:/...").
    if (url[1] == ':' && Chance(random, 0.3)) {
      url.replace(1, 1, Pick(random, std::vector<std::string>{"|", "%7C", "%7c"}));
    }
    url = Pick(random, std::vector<std::string>{"file:///", "file://localhost/", "FILE:///",
                                                "file:/", "file://"}) +
          url;
  } else {
    // "//server/share/...": as a host, or after an empty one.
    url = Pick(random, std::vector<std::string>{"file:", "file://", "file:///"}) + url;
  }
  url += Pick(random, std::vector<std::string>{"", "", "?q=1", "#frag", "?a=b#c"});
  return url;
}

// Now and then makes the media line `line`, its file name `name`, odd: a
// control character or the plug-in's marker inside the name (not in a file
// URL, `url`), a file URL that names no path, a text before a drive path
// (`on_drive`); each reported, but the marker in lower case.
void MakeOdd(Random& random, GeneratedLine& line, const std::string& name, bool url,
             bool on_drive) {
  const int odd = Uniform(random, 0, 99);
  if (odd < 4 && !url) {
    // A control character inside the name: reported.
    const char control =
        Pick(random, std::vector<char>{'\x01', '\x07', '\t', '\x0B', '\x1B', '\x7F'});
    const std::size_t at = line.text.rfind(name) + 1;
    line.text.insert(at, 1, control);
    line.fate = Fate::kReported;
  } else if (odd < 8 && !url) {
    // The plug-in's marker in the middle: reported; in lower case it is no
    // marker to the plug-in.
    const bool exact = Chance(random, 0.7);
    const std::string marker = exact ? " #EXTINF:2,x" : " #extinf:2,x";
    const std::size_t at = line.text.rfind(name) + 1;
    line.text.insert(at, marker);
    if (exact) {
      line.fate = Fate::kReported;
    } else {
      line.path.insert(line.path.size() - name.size() + 1, marker);
    }
  } else if (odd < 10) {
    line.text = Pick(random, std::vector<std::string>{"file://", "file:///", "file://localhost"});
    line.fate = Fate::kReported;
  } else if (odd < 12 && on_drive) {
    line.text = "Live: " + line.text;  // ":\" after the second byte: the plug-in refuses
    line.fate = Fate::kReported;
  }
}

// A local media line and the path adapt must make of it.
GeneratedLine MediaLine(Random& random, const Style& style) {
  GeneratedLine line;
  line.kind = LineKind::kMedia;
  line.fate = Fate::kEntry;
  std::string name = Word(random);
  if (Chance(random, 0.02)) {
    while (name.size() < 4000) name += Word(random);  // a long name
  }
  if (!style.ansi && Chance(random, 0.08)) {
    name += Pick(random, kForeign);  // not in code page 1252: reported
    line.fate = Fate::kReported;
  }
  name += Pick(random, std::vector<std::string>{".mp3", ".flac", ".ogg", ".m4a"});
  std::vector<std::string> dirs;
  const int root = Uniform(random, 0, 3);  // drive, UNC, relative, bare
  const int depth = root == 3 ? 0 : Uniform(random, root == 2 ? 1 : 0, 3);
  dirs.reserve(static_cast<std::size_t>(depth));
  for (int i = 0; i < depth; ++i) dirs.push_back(Word(random));
  std::string prefix;
  if (root == 0) prefix = std::string(1, static_cast<char>('A' + Uniform(random, 2, 25))) + ":\\";
  if (root == 1) prefix = "\\\\" + Word(random) + "\\" + Word(random) + "\\";
  std::string rest;
  for (const std::string& dir : dirs) rest += dir + "\\";
  rest += name;
  line.path = (root == 3 ? ".\\" : prefix) + rest;
  std::string forward = prefix + rest;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const int form = Uniform(random, 0, root <= 1 ? 3 : 2);  // raw, forward, blanks, URL
  if (form == 0) line.text = prefix + rest;
  if (form == 1) line.text = forward;
  if (form == 2) {
    line.text = Pick(random, std::vector<std::string>{" ", "\t", "  \t"}) + prefix + rest +
                Pick(random, std::vector<std::string>{"", " ", "\t "});
  }
  if (form == 3) line.text = FileUrl(random, line, forward, name, root);
  MakeOdd(random, line, name, form == 3, root == 0);
  return line;
}

GeneratedLine InfoLine(Random& random, const Style& style) {
  GeneratedLine line;
  line.kind = LineKind::kInfo;
  const int seconds = Uniform(random, -1, 3600);
  std::string title = Word(random) + (Chance(random, 0.5) ? " - " + Word(random) : "");
  std::string marker = Chance(random, 0.1) ? "#extinf:" : "#EXTINF:";
  if (Chance(random, 0.1)) marker = " " + marker;
  const int form = Uniform(random, 0, 10);
  line.duration = seconds;
  line.title = title;
  std::string duration = std::to_string(seconds);
  std::string between;
  if (form == 1) between = " tvg-id=\"a,b\" group-title=\"" + Word(random) + "\"";
  if (form == 2 && seconds >= 0) {
    const int tenths = Uniform(random, 0, 9);
    duration += "." + std::to_string(tenths);
    line.duration = seconds + (tenths >= 5 ? 1 : 0);
  }
  if (form == 3) {  // no comma: no title
    line.text = marker + duration;
    line.title.reset();
  } else if (form == 4) {  // an empty or blank title: none
    line.text = marker + duration + Pick(random, std::vector<std::string>{",", ", ", ",\t"});
    line.title.reset();
  } else if (form == 5) {  // a duration that is no number (minutes and seconds, which raise)
    line.text = marker + (Chance(random, 0.5) ? "x" + duration : "3:05") + "," + title;
    line.duration = -1;
  } else if (form == 6) {  // a title the playlist written cannot carry
    const std::string bad = style.ansi ? "\x1B[31m" : Pick(random, kForeign);
    line.title = title + bad;
    line.title_bad = true;
    line.text = marker + duration + "," + *line.title;
  } else if (form == 8) {  // a quote that never closes
    line.text = marker + duration + " tvg-name=\"" + Word(random) + "," + title;
  } else if (form == 7) {  // nothing at all
    line.text = marker + "-1,";
    line.title.reset();
    line.duration = -1;
  } else {
    line.text = marker + duration + between + "," + title;
  }
  line.holds_info = line.title.has_value() || line.duration != -1;
  return line;
}

GeneratedLine SimpleLine(Random& random, LineKind kind) {
  GeneratedLine line;
  line.kind = kind;
  if (kind == LineKind::kUrl) {
    line.text =
        Pick(random, std::vector<std::string>{"http://radio.example/", "https://x.example/a/",
                                              "rtsp://host:554/", "HTTP://UPPER.EXAMPLE/",
                                              "mms://m.example/"}) +
        Word(random) + ".mp3";
  } else if (kind == LineKind::kOther) {
    // Comments and directives that mention the marker, in any case: only a
    // line that starts with it is an #EXTINF: line to adapt, and only the
    // marker in capitals one to the plug-in.
    line.text = Pick(
        random, std::vector<std::string>{
                    "#EXTVLCOPT:network-caching=1000", "# a note", "#PLAYLIST:Mix", "#EXTM3U",
                    "#EXTGRP:Jazz", "#EXTINF", "#", "# exported by MyPlayer; see #extinf: docs",
                    "# a note about #ExtInf: lines", "# tip: write #EXTINF:-1,Title before a path",
                    "#EXTVLCOPT:x=#EXTINF:3,y"});
  } else {
    line.text = Pick(random, std::vector<std::string>{"", " ", "\t ", "  "});
  }
  return line;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      static const char* digits = "0123456789ABCDEF";
      out += c == '\\' ? std::string("\\\\")
                       : std::string{'\\', 'x', digits[byte >> 4], digits[byte & 15]};
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string GeneratedPlaylist::Describe() const {
  static const char* kEncodings[] = {"UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE", "ANSI"};
  std::string out = std::string(kEncodings[static_cast<int>(encoding)]) + ", " +
                    std::to_string(lines.size()) + " lines:\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += std::to_string(i + 1) + ": " + (lines[i].marked ? "[byte order mark]" : "") +
           Escape(lines[i].text) + "  [" + Escape(line_ends[i]) + "]\n";
  }
  return out;
}

namespace {

// Adds lines of every kind to `lines` until it holds `size` of them (or one
// or two more).
void AddLines(Random& random, const Style& style, int size, std::vector<GeneratedLine>& lines) {
  while (static_cast<int>(lines.size()) < size) {
    const int what = Uniform(random, 0, 99);
    if (what < 35) {
      lines.push_back(InfoLine(random, style));
      // A title that waits across a comment or a line the plug-in raises on.
      const int between = Uniform(random, 0, 19);
      if (between < 2) lines.push_back(SimpleLine(random, LineKind::kOther));
      if (between == 2) {
        GeneratedLine raising;  // minutes and seconds: the plug-in raises, adapt reads no number
        raising.kind = LineKind::kInfo;
        raising.text = "#EXTINF:3:05,Other";
        raising.title = "Other";
        raising.holds_info = true;
        lines.push_back(raising);
      }
      lines.push_back(MediaLine(random, style));
    } else if (what < 60) {
      lines.push_back(MediaLine(random, style));
    } else if (what < 70) {
      lines.push_back(InfoLine(random, style));
    } else if (what < 78) {
      lines.push_back(SimpleLine(random, LineKind::kUrl));
    } else if (what < 89) {
      lines.push_back(SimpleLine(random, LineKind::kOther));
    } else {
      lines.push_back(SimpleLine(random, LineKind::kBlank));
    }
  }
}

}  // namespace

GeneratedPlaylist GeneratePlaylist(std::mt19937_64& random, int size, bool code_page_only) {
  GeneratedPlaylist playlist;
  playlist.encoding = static_cast<Encoding>(Uniform(random, 0, 4));
  const Style style{code_page_only || playlist.encoding == Encoding::kAnsi};
  if (Chance(random, 0.7)) {
    GeneratedLine header;
    header.kind = LineKind::kOther;
    header.text = "#EXTM3U";
    playlist.lines.push_back(header);
  }
  AddLines(random, style, size, playlist.lines);
  const int ends = Uniform(random, 0, 3);  // CR LF, LF, CR, mixed
  for (std::size_t i = 0; i < playlist.lines.size(); ++i) {
    std::string end = ends == 0 ? "\r\n" : ends == 1 ? "\n" : ends == 2 ? "\r" : "";
    if (ends == 3) end = Pick(random, std::vector<std::string>{"\r\n", "\n", "\r"});
    // A lone CR before an empty line ending in LF would read as one CR LF.
    if (i > 0 && playlist.line_ends[i - 1] == "\r" && playlist.lines[i].text.empty() &&
        end == "\n") {
      end = "\r\n";
    }
    playlist.line_ends.push_back(end);
  }
  if (Chance(random, 0.5) && !playlist.lines.back().text.empty()) playlist.line_ends.back() = "";
  // Playlists joined into one (cat a.m3u b.m3u): a byte order mark at the
  // start of a later line, often before an #EXTM3U.
  if (Chance(random, 0.2)) {
    for (std::size_t i = 1; i < playlist.lines.size(); ++i) {
      playlist.lines[i].marked = Chance(random, playlist.lines[i].text == "#EXTM3U" ? 0.6 : 0.05);
    }
  }
  return playlist;
}

std::string Encode(const GeneratedPlaylist& playlist) {
  // U+FEFF in UTF-8, and the bytes a UTF-8 playlist begins with.
  const std::string mark = "\xEF\xBB\xBF";
  std::string text;
  for (std::size_t i = 0; i < playlist.lines.size(); ++i) {
    if (playlist.lines[i].marked && playlist.encoding != Encoding::kAnsi) text += mark;
    text += playlist.lines[i].text + playlist.line_ends[i];
  }
  switch (playlist.encoding) {
    case Encoding::kUtf8:
      return text;
    case Encoding::kUtf8Bom:
      return "\xEF\xBB\xBF" + text;
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: {
      const bool little = playlist.encoding == Encoding::kUtf16Le;
      std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
      for (const wchar_t unit : util::Utf8ToWide(text)) {
        const auto low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
      }
      return bytes;
    }
    case Encoding::kAnsi: {
      // The marks of joined UTF-8 playlists are bytes, not characters of
      // the code page.
      std::string ansi;
      for (std::size_t i = 0; i < playlist.lines.size(); ++i) {
        bool replaced = false;
        if (playlist.lines[i].marked) ansi += mark;
        ansi += util::WideToAnsiReplacing(
            util::Utf8ToWide(playlist.lines[i].text + playlist.line_ends[i]), &replaced);
        if (replaced) {
          throw std::logic_error("an ANSI playlist with a character the code page lacks");
        }
      }
      return ansi;
    }
  }
  return text;
}

GeneratedPlaylist CasePlaylist(uint64_t seed, bool for_convert, int size) {
  std::mt19937_64 random(for_convert ? seed ^ 0x9E3779B97F4A7C15u : seed);
  const int lines = std::uniform_int_distribution<int>(1, std::max(1, size))(random);
  return GeneratePlaylist(random, lines, for_convert);
}

}  // namespace jek::adversary
