// SPDX-License-Identifier: MIT
// The reader and the writer on the golden playlists, driven the way a host
// drives them: a line at a time, the entry taken and cleared as soon as a
// path arrives; an entry at a time, the text fetched at the end.
#include <string>
#include <vector>

#include "checker/checks.h"
#include "checker/golden_playlists.h"
#include "checker/rules.h"
#include "host/playlist_loops.h"
#include "util/lines.h"

namespace jek::check {
namespace {

std::string Describe(const GoldenEntry& e) {
  return "{" + ShownLiteral(e.path) + ", " + ShownLiteral(e.title) + ", " +
         std::to_string(e.duration) + "}";
}

}  // namespace

// Loads the plug-in anew for each golden playlist, so that a title, path or duration left waiting
// at the end of one cannot reach the entries of the next.
void CheckGoldenReading(CheckContext& c) {
  for (const GoldenRead& golden : GoldenReads()) {
    const host::Plugin plugin = c.Load();
    std::vector<GoldenEntry> read;
    for (const host::Entry& entry :
         host::ReadEntries(plugin, util::SplitLines(golden.text), golden.extension,
                           host::ReadFlags{static_cast<uint8_t>(golden.strip_ext),
                                           static_cast<uint8_t>(golden.use_ext_inf)},
                           [&](int64_t line, const std::string&message) {
                             // An error raised on a line is a failure in itself, even when the
                             // entries come out as due.
                             c.Expect(Rule::E3, false,
                                      std::string(golden.label) + ": line " + std::to_string(line) +
                                          " raised " + message);
                           })) {
      // Only path, title and duration are kept, since those are what GoldenEntry's operator==
      // compares.
      read.push_back({entry.path, entry.title, entry.duration});
    }
    const std::string label = std::string(golden.label) + ": ";
    // The loop below stops at the shorter list, so only this count shows entries missing or left
    // over. For "extension m3u" no entry is due, and one read there would fail here alone.
    c.ExpectNumber(Rule::R11, static_cast<int64_t>(read.size()),
                   static_cast<int64_t>(golden.entries.size()), label + "entries read");
    for (std::size_t i = 0; i < read.size() && i < golden.entries.size(); ++i) {
      c.Expect(Rule::R11, read[i] == golden.entries[i],
               label + "entry " + std::to_string(i + 1) + " is " + Describe(read[i]) + " where " +
                   Describe(golden.entries[i]) + " was due");
    }
  }
  CheckReadingRules(c);
}

void CheckGoldenWriting(CheckContext& c) {
  for (const GoldenWrite& golden : GoldenWrites()) {
    std::vector<std::string> texts;
    {
      // One load writes all playlists of a golden: the second text of "two playlists" has no
      // "#EXTM3U" line because the first was written in the same load.
      const host::Plugin plugin = c.Load();
      for (const GoldenText& playlist : golden.playlists) {
        std::vector<host::Entry> entries;
        for (const GoldenEntry& entry : playlist.entries) {
          entries.push_back({0, entry.path, entry.title, entry.duration});
        }
        texts.push_back(host::WriteEntries(plugin, entries, ".m3u"));
      }
    }
    // Runs after the plug-in is unloaded, on the check's own copies. One text was added per
    // playlist, in order, so index i is the same playlist in both.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      c.ExpectText(Rule::W3, texts[i], golden.playlists[i].text,
                   std::string(golden.label) + ": the text of playlist " + std::to_string(i + 1));
    }
  }
  CheckWritingRules(c);
}

}  // namespace jek::check
