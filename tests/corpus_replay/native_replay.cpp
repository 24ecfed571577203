// SPDX-License-Identifier: MIT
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
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/plugin_state.h"
#include "reader/line_reader.h"
#include "tests/corpus_replay/replay_format.h"
#include "tests/support/playlist_driver.h"
#include "tests/support/tracking_memory.h"

namespace jek::replay {
namespace {

using testing::Entry;
using testing::HeldText;

// The host's loops on the portable reader and writer: after each line an
// entry when a path is there; then each entry written with its path ended by
// CR LF, the whole text fetched and the outputs cleared.
std::string ReadAndWriteBack(PluginState& state, const std::vector<std::string_view>& lines,
                             const ReadSettings& settings, ReplayOutput& out) {
  const HeldText ext(kExtension);
  std::vector<Entry> written;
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
    Entry entry;
    if (!testing::TakeEntry(state, entry)) continue;
    out.Entry(number, entry.duration, entry.title, entry.path);
    entry.path += "\r\n";
    written.push_back(std::move(entry));
  }
  std::string text = testing::WriteEntries(state, written, kExtension);
  ClearOutputs(state);
  return text;
}

}  // namespace
}  // namespace jek::replay

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: jek_corpus_replay_native LIST OUT\n";
    return 2;
  }
  try {
    const jek::testing::TrackingScope memory;
    jek::PluginState state;
    jek::replay::RunReplay("native replay", argv[1], argv[2],
                           [&](const auto& lines, const auto& settings, auto& out) {
                             return jek::replay::ReadAndWriteBack(state, lines, settings, out);
                           });
    jek::ReleaseStateTexts(state);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "native replay: " << e.what() << '\n';
    return 2;
  }
}
