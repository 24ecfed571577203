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
#include <utility>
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

int Replay(const std::string& dll_path, const std::string& list_path, const std::string& out_path) {
  auto manager = host::PublishedManager::Publish(host::ProcessHeapMemory());
  const host::Plugin plugin(dll_path, manager);
  ReplayOutput out;
  for (const std::string& path : ReadPathList(list_path)) {
    const std::string bytes = ReadFileBytes(path);
    const std::vector<std::string_view> lines = SplitLines(bytes);
    out.File(path, bytes.size(), lines.size());
    for (const ReadSettings& settings : AllReadSettings()) {
      out.Reading(settings);
      std::vector<RaisedLine> raised;
      const std::vector<host::Entry> entries =
          host::ReadEntries(plugin, lines, kExtension, {settings.strip_ext, settings.use_ext_inf},
                            [&](int64_t line, const std::string& message) {
                              raised.push_back({line, message});
                            });
      Print(entries, raised, out);
      out.Written(host::WriteEntries(plugin, entries, kExtension));
    }
  }
  out.Summary();
  WriteFileBytes(out_path, out.Text());
  std::cerr << "Windows replay: " << out.Totals() << '\n';
  return 0;
}

}  // namespace
}  // namespace jek::replay

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: jek_corpus_replay_windows DLL LIST OUT\n";
    return 2;
  }
  try {
    return jek::replay::Replay(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "Windows replay: " << e.what() << '\n';
    return 2;
  }
}
