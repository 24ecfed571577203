/* SPDX-License-Identifier: MIT */
// Finding and loading the plug-in for plhost, with messages a user can act on.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/plugin.h"
#include "host/published_manager.h"

namespace jek::plhost {

// The plug-in could not be loaded; what() names the file (UTF-8) and why.
class PluginLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// JEK_PL_M3U.dll in the folder of plhost.exe, UTF-8.
std::string DefaultPluginPath();

// Why no plug-in can be at `path` (UTF-8) for its name alone: a name that
// Windows keeps for a device (DeviceName), one with a control character,
// which Windows refuses (in the words IN gets), a name too long for any
// file (TooLongName). Reads nothing.
std::optional<std::string> PluginNameProblem(const std::string& path);

// Why the file at `path` (UTF-8) cannot be loaded as a plug-in: its name's
// problem (PluginNameProblem), or check's words (check::UnloadableReason);
// none when it is a 32-bit x86 DLL. Runs none of its code.
std::optional<std::string> UnloadablePlugin(const std::string& path);

// Loads the plug-in at `path` (UTF-8) under `manager`, its faults thrown as
// host::PluginFault (PluginFaults::kThrow). Throws PluginLoadError
// when the file is missing, a folder, not a 32-bit DLL, a program, a DLL
// whose entry point refuses the load, lacks an export, or
// its name cannot be given in the ANSI code page (the host library loads by
// ANSI name).
host::Plugin LoadPlugin(const std::string& path,
                        std::shared_ptr<const host::PublishedManager> manager);

}  // namespace jek::plhost
