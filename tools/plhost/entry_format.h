/* SPDX-License-Identifier: MIT */
// The entries that plhost read, as a table for people or as JSON, written
// entry by entry as they come. Texts are the plug-in's bytes in the ANSI code
// page; both forms are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/playlist_loops.h"
#include "tools/plhost/buffered_output.h"

namespace jek::plhost {

using host::Entry;
using host::FetchedEntry;

// `ansi` (the ANSI code page) as UTF-8 safe to show on a terminal: control
// characters (U+0000-U+001F, U+007F, U+0080-U+009F), which could move the
// cursor or retitle the window, are shown as \xHH (\u00HH for U+0080 and
// above). Throws std::bad_alloc.
std::string ShownText(std::string_view ansi);

// `utf8` as a JSON string with its quotes: '"', '\' and control characters
// escaped as JSON requires (\b \f \n \r \t, others \u00hh). Throws
// std::bad_alloc.
std::string JsonString(std::string_view utf8);
// The same appended to `out`. Throws std::bad_alloc.
void AppendJsonString(std::string& out, std::string_view utf8);

// A header, then one row an entry: line, duration, title, path (the texts as
// ShownText). The columns are as wide as the widest value among the first
// kSizingRows entries, which are held until then (or until Finish); a later
// wider value widens its own row only. A title's trailing space is kept (it
// marks a title from an #EXTINF: line).
class TableWriter {
 public:
  static constexpr std::size_t kSizingRows = 1000;

  // Writes to `out`. Throws std::bad_alloc.
  explicit TableWriter(BufferedOutput& out);
  // Adds a row. Throws what `out` throws.
  void Add(const FetchedEntry& entry);
  // Writes what is held (the header at least). Throws what `out` throws.
  void Finish();

 private:
  struct Row {
    std::string line, duration, title, path;
  };
  // One line: the numbers right-aligned (a row) or not (the header).
  void Write(const Row& row, bool numbers_right);
  void Size();

  BufferedOutput* out_;
  std::vector<Row> held_;
  bool sized_ = false;
  std::size_t line_width_ = 0, duration_width_ = 0, title_width_ = 0;
};

// {"playlist": NAME, "entries": [{"line", "path", "title", "duration"}, ...]}
// with one entry a line and a final line break; `playlist` is UTF-8. The
// shape is written down in docs/plhost.md. Each entry is formatted straight
// into the output's block, a long text in pieces, so that no text needs a
// buffer of its escaped size.
class JsonWriter {
 public:
  // Writes the opening to `out`. Throws what `out` throws.
  JsonWriter(BufferedOutput& out, const std::string& playlist);
  // Adds an entry. Throws what `out` throws.
  void Add(const FetchedEntry& entry);
  // Closes the array and the object. Throws what `out` throws.
  void Finish();

  // The bytes of text escaped at a time: a longer text goes in pieces.
  static constexpr std::size_t kPiece = std::size_t{16} << 10;

 private:
  // Keeps what was written up to `out`, then writes `ansi` as a JSON string
  // (converted to UTF-8 when it is not ASCII); gives where to go on, with
  // room for `after` bytes more.
  char* String(char* out, std::string_view ansi, std::size_t after);

  BufferedOutput* out_;
  std::string converted_;  // a text that is not ASCII, as UTF-8
  bool first_ = true;
};

}  // namespace jek::plhost
