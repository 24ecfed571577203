/* SPDX-License-Identifier: MIT */
// The tracking manager as the stdcall functions that a host publishes to the
// plug-in (Windows only): the Wine tests publish these, and so does
// jek_wine_bench for its counting pass (without recording); the DLL calls them.
#pragma once

#include "host/memory_functions.h"

namespace jek::testing {

// Functions that serve TrackingMemory::Instance(). As the published protocol
// asks, a resize of a null block obtains one and a resize to a size of 0 or
// less frees the block (and gives null); everything else is passed on as it
// is. Never fails to exist.
const host::MemoryFunctions& TrackingFunctions() noexcept;

}  // namespace jek::testing
