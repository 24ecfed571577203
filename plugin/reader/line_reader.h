/* SPDX-License-Identifier: MIT */
// The M3U line reader: one call per playlist line, in file order.
#pragma once

#include <cstdint>

#include "core/host_string.h"
#include "core/plugin_state.h"

namespace jek {

// Reads one playlist line into `state`.
//
// Stores line, extension and flags; does nothing more unless the extension is
// an M3U one. With use_ext_inf == 1 an "#EXTINF:" line sets Duration and the
// title (with a trailing space), which then waits for the next path line. A
// path line sets OutPath and keeps a waiting title, or gets a title derived
// from its file name (four bytes dropped first when strip == 1). A line with
// the marker is never a path; empty lines and lines starting with '#' change
// no title; any other line takes a derived title only while a title waits,
// and then sets Duration to -1: the waiting title's duration goes with it.
//
// The line is stored in LineText before anything is given up and stays there
// to the end of the call, so it needs no reference of the caller's for the
// call. The extension needs one while ExtText does not hold it already: the
// old LineText given up first may be its record.
//
// Throws PluginError(ConvertError) when an "#EXTINF:" duration is not a valid
// integer: the arguments and WorkTitle are stored, nothing else changes.
// Throws OutOfMemory / InvalidPointer from the memory manager.
void ReadLine(PluginState& state, HostString line, HostString ext, uint8_t strip,
              uint8_t use_ext_inf);

}  // namespace jek
