// Whole-file reading and atomic writing for plhost.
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

// The bytes of the file at `path`. Throws FileError.
std::string ReadWholeFile(const std::string& path);

// Replaces (or creates) the file at `path` with `bytes` atomically: written to
// a temporary file in the same folder, flushed, then renamed over `path`.
// On any failure the temporary file is removed and `path` is untouched.
// Throws FileError.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace jek::plhost
