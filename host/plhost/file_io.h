// Whole-file reading and safe replacing for plhost. File names are UTF-8 and
// reach Windows through its wide-character API, so that any name works
// whatever the ANSI code page.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace jek::plhost {

// A file could not be read or written; what() names the file and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FileError when `path` names no file: nothing there, or a folder.
void RequireFile(const std::string& path);

// The bytes of the file at `path`. Throws FileError.
std::string ReadWholeFile(const std::string& path);

// Replaces (or creates) the file at `path` with `bytes`: written to a
// temporary file in the same folder, flushed, then moved over `path`, so
// that `path` holds either its old bytes or all the new ones. On any failure
// the temporary file is removed and `path` is untouched. Throws FileError.
void ReplaceFileSafely(const std::string& path, std::string_view bytes);

}  // namespace jek::plhost
