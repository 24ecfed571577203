/* SPDX-License-Identifier: MIT */
// The one state record of a loaded library and the small operations that only
// move values in or out of it.
//
// Every operation takes the record explicitly; the platform layer passes the
// library's single instance (TheState). Text arguments are borrowed for the
// call: the caller keeps its reference (the exported wrapper holds one more).
// Output variables must hold a valid value; it is released before the new one
// is stored.
#pragma once

#include <cstdint>

#include "core/host_string.h"

namespace jek {

struct PluginState {
  uint8_t StripExt = 0;    // flag of the latest line read: drop four bytes before deriving a title
  uint8_t UseExtInf = 0;   // flag of the latest line read: take titles from "#EXTINF:" lines
  HostString LineText;     // the latest line read
  HostString OutPath;      // the reader's current path
  HostString OutTitle;     // the reader's current title
  HostString SaveText;     // the playlist text accumulated by the writer
  HostString WorkTitle;    // scratch title of the reader and the writer
  HostString ExtText;      // the extension of the latest line read or entry appended
  HostString SavePath;     // the path of the latest entry appended
  HostString SaveTitle;    // the title of the latest entry appended
  int32_t PathCount = 0;   // lines accepted as paths since load
  int32_t TitleCount = 0;  // titles produced since load
  int32_t SaveCount = 0;   // entries appended with an M3U extension since load
  int32_t Duration = 0;    // duration of the current entry
  // An "#EXTINF:" title is waiting for its path line; cleared by every path line.
  bool TitleWaiting = false;
  // Bytes of SaveText's block (0 while SaveText is not the writer's own record):
  // lets the writer grow it geometrically whatever the manager's resize does.
  int32_t SaveCapacity = 0;
  // Bytes of WorkTitle's block while WorkTitle is a record that the reader
  // made (0 otherwise): lets the reader write the next title into it in place
  // while no one else holds it. Whatever else stores WorkTitle sets it to 0
  // first.
  int32_t WorkCapacity = 0;
  // The record ExtText held when the extension test last ran, and its result.
  // While ExtText keeps holding that record it can neither be freed nor
  // changed, so the same record passed again needs no second test.
  HostString ExtTested;  // not a reference of its own: only compared
  bool ExtIsM3u = false;
};

// The library's single instance, zeroed when the library is loaded.
PluginState& TheState() noexcept;

// Gives up every text of the record, in field order (unload, and tests).
// Flags, counters and Duration stay. Throws InvalidPointer on a refused free,
// after the remaining texts have still been given up.
void ReleaseStateTexts(PluginState& state);

// Whether `ext` is the record that ExtText holds and has tested: storing it
// again (StoreExtension) would change nothing and give ExtIsM3u.
inline bool ExtensionStored(const PluginState& state, HostString ext) noexcept {
  return ext && ext == state.ExtText && ext == state.ExtTested;
}

// Stores `ext` in ExtText (Assign) and tells whether it is an M3U extension:
// IsM3uExtension(ext). The test runs again only when ext is
// not the record ExtText already held and tested. Throws OutOfMemory (copying
// a constant) or InvalidPointer (freeing the old value), ExtText then assigned.
bool StoreExtension(PluginState& state, HostString ext);

// Increments a counter, wrapping from the largest to the smallest value.
inline void CountUp(int32_t& counter) noexcept {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

// OutPath, OutTitle and SaveText become empty, in that order; Duration -1.
// Throws InvalidPointer on a refused free.
void ClearOutputs(PluginState& state);

// The current Duration.
inline int32_t CurrentDuration(const PluginState& state) noexcept { return state.Duration; }

// The caller's variable is released, then given OutPath, OutTitle or SaveText;
// an empty field leaves it null. Throws InvalidPointer on a refused free.
void FetchPath(PluginState& state, HostString* out);
void FetchTitle(PluginState& state, HostString* out);
void FetchPlaylistText(PluginState& state, HostString* out);

// Duration becomes `duration`, the value the next entry appended is written with.
inline void SetDuration(PluginState& state, int32_t duration) noexcept {
  state.Duration = duration;
}

}  // namespace jek
