// SPDX-License-Identifier: MIT
// Reads every file named in a list through JEK_PL_M3U.dll, with the host
// library's reading loop (ReadEntries), writes what it read back with its
// writing loop (WriteEntries), and prints both in the replay's text form
// (replay_format.h), the same text the native replay prints.
//
//   jek_corpus_replay_windows DLL LIST OUT
//
// One loaded DLL serves every file. Exit status 0, or 2 when the DLL cannot
// be loaded, a file cannot be read or OUT not written.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/memory_functions.h"
#include "host/playlist_loops.h"
#include "host/plugin.h"
#include "host/published_manager.h"
#include "tests/corpus_replay/replay_format.h"

namespace jek::replay {
namespace {

struct RaisedLine {
  int64_t line;
  std::string message;
};

// Prints the entries and the raised lines of one reading in line order (a
// line that raised is never an entry).
void Print(const std::vector<host::Entry>& entries, const std::vector<RaisedLine>& raised,
           ReplayOutput& out) {
  auto entry = entries.begin();
  auto error = raised.begin();
  while (entry != entries.end() || error != raised.end()) {
    if (error == raised.end() || (entry != entries.end() && entry->line < error->line)) {
      out.Entry(entry->line, entry->duration, entry->title, entry->path);
      ++entry;
    } else {
      out.Error(error->line, error->message);
      ++error;
    }
  }
}

// The host library's loops through the DLL.
std::string ReadAndWriteBack(const host::Plugin& plugin, const std::vector<std::string_view>& lines,
                             const ReadSettings& settings, ReplayOutput& out) {
  std::vector<RaisedLine> raised;
  const std::vector<host::Entry> entries =
      host::ReadEntries(plugin, lines, kExtension, {settings.strip_ext, settings.use_ext_inf},
                        [&](int64_t line, const std::string& message) {
                          raised.push_back({line, message});
                        });
  Print(entries, raised, out);
  return host::WriteEntries(plugin, entries, kExtension);
}

}  // namespace
}  // namespace jek::replay

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: jek_corpus_replay_windows DLL LIST OUT\n";
    return 2;
  }
  try {
    auto manager = jek::host::PublishedManager::Publish(jek::host::ProcessHeapMemory());
    const jek::host::Plugin plugin(argv[1], manager);
    jek::replay::RunReplay("Windows replay", argv[2], argv[3],
                           [&](const auto& lines, const auto& settings, auto& out) {
                             return jek::replay::ReadAndWriteBack(plugin, lines, settings, out);
                           });
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "Windows replay: " << e.what() << '\n';
    return 2;
  }
}
