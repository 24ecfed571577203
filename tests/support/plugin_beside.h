/* SPDX-License-Identifier: MIT */
// The real plug-in for the test plug-ins that pass calls on to it (the gate,
// the misbehaving plug-in): JEK_PL_M3U.dll in the test plug-in's own folder.
#pragma once

#include "host/plugin_exports.h"
#include "host/windows_api.h"

namespace jek::test {

// Loads JEK_PL_M3U.dll from the folder of the module `self` and fills
// `exports` with its fourteen exports, by name (null for one it lacks).
// Gives the module, or null when it cannot be loaded. Call it outside
// DllMain (the loader's lock is held there). Never throws.
HMODULE LoadPluginBeside(HMODULE self, host::PluginExports* exports) noexcept;

}  // namespace jek::test
