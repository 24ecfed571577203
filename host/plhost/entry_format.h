// The entries that plhost read, as a table for people or as JSON.
// Texts are the plug-in's bytes in the ANSI code page; both forms are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "host/plhost/playlist_session.h"

namespace jek::plhost {

// One row a entry under a header: line, duration, title, path. A title's
// trailing space is kept (it marks a title from an #EXTINF line).
std::string FormatTable(const std::vector<Entry>& entries);

// {"playlist": ..., "entries": [{"line", "path", "title", "duration"}, ...]}
// with a final line break.
std::string FormatJson(const std::string& playlist, const std::vector<Entry>& entries);

// `utf8` as a JSON string literal, quotes included.
std::string JsonString(const std::string& utf8);

}  // namespace jek::plhost
