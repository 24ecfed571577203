// SPDX-License-Identifier: MIT
// A complete host on the C++ interface (include/host/*.h, C++17): it
// publishes the process heap, loads JEK_PL_M3U.dll, reads five lines through
// a PlaylistReader (JEK_PL_In, then path, title, duration and a clear for
// each entry) and writes the entries back through a PlaylistWriter.
//
//   cxx_host
//
// Prints the host library's version, the plug-in's name, each entry
// (duration, title in quotes, path), each line the plug-in refused, and the
// text written, with its CR and LF bytes shown as \r and \n. Exit status 0,
// or 1 when the plug-in does not load.

// The plug-in is a 32-bit DLL, which a 64-bit program cannot load: stop here
// rather than at LoadLibrary.
#if !defined(__i386__) && !defined(_M_IX86)
#error "build this host for 32-bit x86: the plug-in is a 32-bit DLL"
#endif

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "host/library_version.h"
#include "host/playlist_loops.h"
#include "host/plugin_error.h"
#include "host/published_manager.h"
#include "print_visible.h"

int main() {
  using namespace jek::host;
  // The host library's version, for the host's log.
  std::printf("host library: %s\n", std::string(LibraryVersion()).c_str());
  try {
    // Publish before loading; the plug-in holds the publication until it is unloaded.
    auto manager = PublishedManager::Publish(ProcessHeapMemory());
    Plugin plugin("JEK_PL_M3U.dll", manager);
    HostText name(plugin.Memory());
    plugin.Call(&PluginExports::DllInfo, name.Var());
    std::printf("plug-in: %s\n", std::string(name.View()).c_str());

    // Reading: Feed passes one line and, when it ends an entry, fetches the
    // entry and clears. A line that raises is no entry; reading goes on.
    const std::vector<std::string_view> lines = {"#EXTM3U", "#EXTINF:215,Artist - Song",
                                                 "C:\\Music\\song.mp3", "#EXTINF:x,Broken",
                                                 "D:\\Other\\track.mp3"};
    PlaylistReader reader(plugin, ".m3u", ReadFlags{});
    std::vector<Entry> entries;
    std::printf("read:\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Entry entry;
      try {
        if (!reader.Feed(lines[i], static_cast<int64_t>(i) + 1, entry)) continue;
      } catch (const PluginException& e) {
        std::printf("  line %zu: %s\n", i + 1, e.what());
        continue;
      }
      std::printf("  %4d  \"%s\"  %s\n", static_cast<int>(entry.duration), entry.title.c_str(),
                  entry.path.c_str());
      entries.push_back(entry);
    }

    // Writing: Add sets the duration and passes the path with CR LF after it;
    // Take fetches what was written and clears. "#EXTM3U" comes only in the
    // first text after load.
    PlaylistWriter writer(plugin, ".m3u");
    for (const Entry& entry : entries) writer.Add(entry);
    std::string text;
    writer.Take(text);
    std::printf("written:\n");
    print_visible(text.data(), static_cast<int32_t>(text.size()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cxx_host: %s\n", e.what());
    return 1;
  }
  return 0;
}
