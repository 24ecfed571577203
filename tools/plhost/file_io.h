// Reading files for plhost, and the error every file and output failure
// throws. File names are UTF-8 and reach Windows through its wide-character
// API in their long-path form, so that any name of any length works whatever
// the ANSI code page.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/unique_resource.h"

namespace jek::plhost {

// A file or an output could not be read or written; what() names it and
// says why, on one line.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FileError(what + ": " + the system's text for GetLastError()).
[[noreturn]] void ThrowFileError(const std::string& what);

// `path` (UTF-8) as the wide-character file API takes it (host::LongPathForm).
std::wstring FileApiPath(const std::string& path);

// Throws FileError when `path` names no file: nothing there, or a folder.
void RequireFile(const std::string& path);

// A file open for reading from its start, read block by block.
class InputFile {
 public:
  // Opens `path` (UTF-8). Throws FileError.
  explicit InputFile(const std::string& path);
  // The file's size when it was opened.
  uint64_t size() const noexcept { return size_; }
  // Reads up to `capacity` bytes into `buffer`; 0 at the end. Throws FileError.
  std::size_t Read(char* buffer, std::size_t capacity);

 private:
  std::string name_;
  host::UniqueHandle handle_;
  uint64_t size_ = 0;
};

// The bytes of the file at `path`. Throws FileError.
std::string ReadWholeFile(const std::string& path);

}  // namespace jek::plhost
