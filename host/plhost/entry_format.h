// The entries that plhost read, as a table for people or as JSON. Texts are
// the plug-in's bytes in the ANSI code page; both forms are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "host/playlist_loops.h"

namespace jek::plhost {

using host::Entry;

// A header, then one row an entry: line, duration, title, path. Each column
// is as wide as its widest value. A title's trailing space is kept (it marks
// a title from an #EXTINF: line).
std::string FormatTable(const std::vector<Entry>& entries);

// {"playlist": NAME, "entries": [{"line", "path", "title", "duration"}, ...]}
// with one entry a line and a final line break; `playlist` is UTF-8. The
// shape is written down in docs/plhost.md.
std::string FormatJson(const std::string& playlist, const std::vector<Entry>& entries);

}  // namespace jek::plhost
