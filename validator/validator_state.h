/* SPDX-License-Identifier: MIT */
// The validator's one state: the real plug-in it passes the calls on to, and
// the texts handed out to the host.
#pragma once

#include <cstdint>
#include <string>

#include "host/plugin_exports.h"
#include "host/windows_api.h"
#include "validator/handed_out.h"

namespace jek::validator {

struct ValidatorState {
  std::wstring real_path;  // the plug-in checked
  HMODULE real = nullptr;  // loaded at the first call
  void* functions[host::kExportCount] = {};
  bool ready = false;  // the manager probed and the real plug-in loaded
  HandedOut handed_out;
};

ValidatorState& State() noexcept;

// At load (DllMain): checks the publication and finds the plug-in to check.
// False refuses the load, the line already written.
bool Load(HMODULE self) noexcept;

// Before the first call is passed on: probes the manager and loads the
// plug-in. Stops the process when either fails.
void EnsureReady(uint32_t caller) noexcept;

// At unload by the host (FreeLibrary): checks that the publication is still
// there, unloads the plug-in and notes the texts the host still holds.
void Unload() noexcept;

}  // namespace jek::validator
