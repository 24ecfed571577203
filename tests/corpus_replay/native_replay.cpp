// Reads every file named in a list through the portable reader, as a host
// reads a playlist line by line, writes what it read back through the
// portable writer, and prints both in the replay's text form (replay_format.h).
//
//   jek_corpus_replay_native LIST OUT
//
// One state serves every file, as one loaded DLL does. Exit status 0, or 2
// when a file cannot be read or OUT not written.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/plugin_state.h"
#include "reader/line_reader.h"
#include "tests/corpus_replay/replay_format.h"
#include "tests/support/tracking_memory.h"
#include "writer/playlist_writer.h"

namespace jek::replay {
namespace {

using testing::HeldText;

struct ReadEntry {
  std::string path, title;
  int32_t duration;
};

// The host's reading loop: after each line, an entry when a path is there
// (path, title, duration, then a clear).
std::vector<ReadEntry> Read(PluginState& state, const std::vector<std::string_view>& lines,
                            const ReadSettings& settings, ReplayOutput& out) {
  const HeldText ext(kExtension);
  std::vector<ReadEntry> entries;
  int64_t number = 0;
  for (const std::string_view line : lines) {
    ++number;
    try {
      const HeldText text(line);
      ReadLine(state, text.get(), ext.get(), settings.strip_ext, settings.use_ext_inf);
    } catch (const PluginError& error) {
      out.Error(number, View(error.Message()));
      continue;
    }
    HeldText path, title;
    FetchPath(state, path.var());
    if (!path.get()) continue;
    FetchTitle(state, title.var());
    entries.push_back({path.str(), title.str(), CurrentDuration(state)});
    out.Entry(number, entries.back().duration, entries.back().title, entries.back().path);
    ClearOutputs(state);
  }
  return entries;
}

// The host's writing loop: each entry with its duration and its path ended by
// CR LF, then the whole text fetched and cleared.
std::string Write(PluginState& state, const std::vector<ReadEntry>& entries) {
  const HeldText ext(kExtension);
  for (const ReadEntry& entry : entries) {
    SetDuration(state, entry.duration);
    const HeldText path(entry.path + "\r\n"), title(entry.title);
    AppendEntry(state, path.get(), title.get(), ext.get());
  }
  HeldText text;
  FetchPlaylistText(state, text.var());
  ClearOutputs(state);
  return text.str();
}

int Replay(const std::string& list_path, const std::string& out_path) {
  const testing::TrackingScope memory;
  PluginState state;
  ReplayOutput out;
  for (const std::string& path : ReadPathList(list_path)) {
    const std::string bytes = ReadFileBytes(path);
    const std::vector<std::string_view> lines = SplitLines(bytes);
    out.File(path, bytes.size(), lines.size());
    for (const ReadSettings& settings : AllReadSettings()) {
      out.Reading(settings);
      out.Written(Write(state, Read(state, lines, settings, out)));
    }
  }
  ReleaseStateTexts(state);
  out.Summary();
  WriteFileBytes(out_path, out.Text());
  std::cerr << "native replay: " << out.Totals() << '\n';
  return 0;
}

}  // namespace
}  // namespace jek::replay

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: jek_corpus_replay_native LIST OUT\n";
    return 2;
  }
  try {
    return jek::replay::Replay(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "native replay: " << e.what() << '\n';
    return 2;
  }
}
