/* SPDX-License-Identifier: MIT */
// The host loops that jek_wine_bench times, through a loaded plug-in: the
// host library's own PlaylistReader and PlaylistWriter, as every host runs
// them, and beside them the same calls made straight through the exports'
// pointers over records made before the loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/host_text.h"
#include "host/playlist_loops.h"
#include "host/plugin.h"

namespace jek::wine_bench {

using host::Entry;
using host::ReadFlags;

// A playlist's lines as host records, one per line, and its extension.
struct ReaderRecords {
  std::vector<host::HostText> lines;
  host::HostText ext;
};

// Records for `lines` and `extension` from `memory`. Throws std::bad_alloc.
ReaderRecords MakeReaderRecords(const host::MemoryFunctions& memory,
                                const std::vector<std::string_view>& lines,
                                std::string_view extension);

struct ReadOutcome {
  int64_t entries = 0;  // lines after which JEK_PL_Out_1 gave a path
  int64_t raised = 0;   // lines whose JEK_PL_In raised
};

// `lines` fed one by one to a host::PlaylistReader (JEK_PL_In per line;
// after each JEK_PL_Out_1, and when that gives a path JEK_PL_Out_2,
// JEK_PL_Time and JEK_PL_Clear). A line whose call raises is counted and
// reading goes on. Throws what PlaylistReader::Feed throws otherwise.
ReadOutcome ReadAsHost(const host::Plugin& plugin, const std::vector<std::string_view>& lines,
                       std::string_view extension, ReadFlags flags);

// Entries as the writer is given them: the path with CR LF, the title as
// read, the duration.
struct WriterRecords {
  std::vector<host::HostText> paths;
  std::vector<host::HostText> titles;
  std::vector<int32_t> durations;
  host::HostText ext;
};

// Records for `entries` and `extension` from `memory`. Throws std::bad_alloc.
WriterRecords MakeWriterRecords(const host::MemoryFunctions& memory,
                                const std::vector<Entry>& entries, std::string_view extension);

// `entries` added one by one to a host::PlaylistWriter (JEK_PL_PlayLitsInfo
// and JEK_PL_InSave per entry), then its text taken once (JEK_PL_OutSave,
// then JEK_PL_Clear). Gives the length of the text. Throws what the
// writer throws.
std::size_t WriteAsHost(const host::Plugin& plugin, const std::vector<Entry>& entries,
                        std::string_view extension);

// The same loops with the exports called straight through their pointers:
// no guard and no stack check per call, one guard around the whole loop, so
// that the difference is what the per-call boundary costs. A raise ends the
// loop and is thrown as host::PluginException.
ReadOutcome ReadUnchecked(const host::Plugin& plugin, const ReaderRecords& records,
                          ReadFlags flags);
std::size_t WriteUnchecked(const host::Plugin& plugin, const WriterRecords& records);

// Seconds for `calls` calls of JEK_PL_Time through Plugin::Call (the guard
// and the checking stub), and called directly through its pointer.
double GuardedCallSeconds(const host::Plugin& plugin, int64_t calls);
double DirectCallSeconds(const host::Plugin& plugin, int64_t calls);

}  // namespace jek::wine_bench
