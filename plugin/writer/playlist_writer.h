/* SPDX-License-Identifier: MIT */
// The M3U playlist writer: one call per entry, appending to SaveText.
#pragma once

#include "core/host_string.h"
#include "core/plugin_state.h"

namespace jek {

// Appends one entry to state.SaveText.
//
// Stores path, title and extension; does nothing more unless the extension is
// an M3U one. The first accepted call since load writes "#EXTM3U" CR LF first.
// A title that ends in a space is written as "#EXTINF:<Duration>,<title>" CR LF;
// then the path follows exactly as passed, with no line break added.
// SaveText grows in a block larger than its text (its size kept in
// state.SaveCapacity), so appending stays linear whatever the manager's
// resize does; a fetched SaveText is copied once before the next append.
// Throws OutOfMemory / InvalidPointer from the memory manager.
void AppendEntry(PluginState& state, HostString path, HostString title, HostString ext);

}  // namespace jek
