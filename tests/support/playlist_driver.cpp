// SPDX-License-Identifier: MIT
#include "tests/support/playlist_driver.h"

#include <utility>

#include "core/errors.h"
#include "reader/line_reader.h"
#include "tests/support/tracking_memory.h"
#include "util/lines.h"
#include "writer/playlist_writer.h"

namespace jek::testing {

// One extension record serves all the lines, while each line gets a record of its own that is
// released at the end of its turn, also when ReadLine throws.
std::vector<Entry> ReadLines(PluginState& state, const std::vector<std::string>& lines,
                             const ReadOptions& options, std::vector<std::string>* errors) {
  std::vector<Entry> entries;
  HeldText ext(options.ext);
  for (const std::string& line : lines) {
    HeldText text(line);
    try {
      ReadLine(state, text.get(), ext.get(), options.strip, options.use_ext_inf);
    } catch (const PluginError& e) {
      // Only PluginError is caught; anything else ends the whole run. TakeEntry is not called for
      // such a line.
      if (errors) errors->push_back(e.what());
      continue;
    }
    Entry entry;
    if (TakeEntry(state, entry)) entries.push_back(std::move(entry));
  }
  return entries;
}

bool TakeEntry(PluginState& state, Entry& entry) {
  HeldText path, title;
  FetchPath(state, path.var());
  // A null path is the sign that the line left no entry, so this returns before `entry` or the
  // outputs are touched.
  if (!path.get()) return false;
  FetchTitle(state, title.var());
  // Copied out before ClearOutputs, because the duration is read straight from the state.
  entry = {path.str(), title.str(), CurrentDuration(state)};
  ClearOutputs(state);
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  const std::vector<std::string_view> views = util::SplitLines(text);
  // The views point into `text`; building strings from them lets the result outlive it.
  return {views.begin(), views.end()};
}

std::string WriteEntries(PluginState& state, const std::vector<Entry>& entries,
                         std::string_view ext) {
  HeldText extension(ext);
  for (const Entry& entry : entries) {
    HeldText path(entry.path), title(entry.title);
    // The duration reaches AppendEntry through the state and not as an argument, so it is set
    // first for each entry.
    SetDuration(state, entry.duration);
    AppendEntry(state, path.get(), title.get(), extension.get());
  }
  HeldText saved;
  FetchPlaylistText(state, saved.var());
  return saved.str();
}

}  // namespace jek::testing
