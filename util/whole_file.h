/* SPDX-License-Identifier: MIT */
// A file read whole into memory, its name in UTF-8 (any characters): for the
// programs that take a playlist at once rather than a block at a time.
#pragma once

#include <stdexcept>
#include <string>

namespace jek::util {

// A file that could not be opened or read.
class FileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of the file at `path` (UTF-8). Throws FileReadError ("cannot open
// 'PATH'", "cannot read 'PATH'"), std::bad_alloc.
std::string ReadWholeFile(const std::string& path);

}  // namespace jek::util
