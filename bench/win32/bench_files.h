/* SPDX-License-Identifier: MIT */
// What jek_wine_bench needs of the plug-in and the console, on the host
// library and util/ alone: the plug-in next to the program, and the report
// written out. The playlist is read whole with util::ReadWholeFile.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/plugin.h"
#include "host/published_manager.h"

namespace jek::wine_bench {

// The plug-in DLL next to this program (UTF-8). Throws std::bad_alloc.
std::string DefaultPluginPath();

// The plug-in at `path` (UTF-8) loaded under `manager`. Throws
// host::LoadError.
host::Plugin LoadPlugin(const std::string& path,
                        std::shared_ptr<const host::PublishedManager> manager);

// `utf8` on standard output, or standard error. Never throws.
void WriteOut(std::string_view utf8) noexcept;
void WriteErr(std::string_view utf8) noexcept;

}  // namespace jek::wine_bench
