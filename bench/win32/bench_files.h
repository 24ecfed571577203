// What jek_wine_bench needs of files and the console, on the host library
// and util/ alone: the playlist read whole, its lines, the plug-in next to
// the program, and the report written out.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/plugin.h"
#include "host/published_manager.h"

namespace jek::wine_bench {

// A file that could not be read.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of the file at `path` (UTF-8). Throws FileError.
std::string ReadWholeFile(const std::string& path);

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
