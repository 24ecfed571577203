// Reading and writing playlists through a loaded plug-in, as a host does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/plugin.h"

namespace jek::plhost {

struct Entry {
  int line = 0;  // the line after which the entry was complete (1-based; 0 when not read)
  std::string path;
  std::string title;
  int32_t duration = 0;
};

struct ReadFlags {
  uint8_t strip_ext = 1;
  uint8_t use_ext_inf = 1;
};

// Called for a line whose call raised: its number and the error's message.
using LineErrorSink = std::function<void(int line, const std::string& message)>;

// Feeds `lines` one by one to JEK_PL_In with `extension`; after each line
// that leaves a path (JEK_PL_Out_1 not empty) takes path, title and
// duration, then calls JEK_PL_Clear. A line whose call raises is reported to
// `on_error` and reading goes on. Throws what the host library throws for
// anything else (a broken calling convention, no memory on the host's side).
std::vector<Entry> ReadEntries(const host::Plugin& plugin,
                               const std::vector<std::string_view>& lines,
                               std::string_view extension, ReadFlags flags,
                               const LineErrorSink& on_error);

// Writes `entries` through JEK_PL_PlayLitsInfo (the duration) and
// JEK_PL_InSave (the path with CR LF appended, the title as given,
// `extension`), then returns what JEK_PL_OutSave gives. Throws
// host::PluginException when the plug-in raises.
std::string WriteEntries(const host::Plugin& plugin, const std::vector<Entry>& entries,
                         std::string_view extension);

}  // namespace jek::plhost
