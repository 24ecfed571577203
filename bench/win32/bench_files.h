/* SPDX-License-Identifier: MIT */
// What jek_wine_bench needs of the plug-in, the files and the console, on
// the host library and util/ alone: the plug-in next to the program, the
// playlist read whole, and the report written out.
#pragma once

#include <memory>
#include <stdexcept>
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

// A file that could not be opened or read.
class FileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of the file at `path` (UTF-8, any characters). Throws
// FileReadError ("cannot open 'PATH'", "cannot read 'PATH'"),
// std::bad_alloc.
std::string ReadWholeFile(const std::string& path);

// `utf8` on standard output, or standard error. Never throws.
void WriteOut(std::string_view utf8) noexcept;
void WriteErr(std::string_view utf8) noexcept;

}  // namespace jek::wine_bench
