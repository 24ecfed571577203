/* SPDX-License-Identifier: MIT */
// What the host library's own loops need of a Plugin to make several calls
// inside one guard of theirs (the read loop, host/playlist_loops.cpp) rather
// than one guard a call as Plugin::Call does. Not part of the library's
// interface.
#pragma once

#include <cstdint>

#include "host/plugin.h"

namespace jek::host {

class PluginGuard {
 public:
  // The exception code such a guard takes: the plug-in's error, or under
  // PluginFaults::kThrow every exception.
  static uint32_t GuardedCode(const Plugin& plugin) noexcept;
  // What Plugin::Call throws for the exception `caught` inside the export at
  // `function`: PluginException, or under kThrow PluginFault.
  [[noreturn]] static void ThrowCaught(const Plugin& plugin, const void* function,
                                       const CaughtException& caught);
  // Whether texts handed out are checked (PluginFaults::kThrow), so that the
  // guard's body may probe them (ProbeText) ...
  static bool ChecksHandedOut(const Plugin& plugin) noexcept {
    return plugin.faults_ == PluginFaults::kThrow;
  }
  // ... and the PluginFault for a text in `var`, left there by the export at
  // `function`, that a probe found cannot be read; `var` is set to null first.
  [[noreturn]] static void ThrowUnreadable(const Plugin& plugin, const void* function, char** var);
};

}  // namespace jek::host
