/* SPDX-License-Identifier: MIT */
// The parts of a 32-bit PE file that are read from the file itself, not from
// a loaded image: the export directory and the header fields that say which
// Windows the file needs. The one reader of PE files in the project; the
// interface check, the tests and the package check use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace jek::check {

// The file is not a 32-bit PE image, or its export directory is malformed.
class PeFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PeExport {
  std::string name;
  uint16_t ordinal = 0;               // the biased ordinal GetProcAddress takes
  uint32_t function_rva = 0;          // the export address table entry
  uint32_t name_file_offset = 0;      // where the name's bytes lie in the file
  uint32_t function_file_offset = 0;  // where the address table entry lies in the file
};

struct PeExports {
  uint32_t ordinal_base = 0;
  // The address table, named entries or not: entry i is ordinal
  // ordinal_base + i, 0 for a gap.
  std::vector<uint32_t> functions;
  std::vector<PeExport> named;  // in the order of the name table
  // Where the export directory lies; an address table entry inside it is a
  // forwarder (the name of a function of another DLL), not code.
  uint32_t directory_rva = 0, directory_size = 0;
};

struct PeVersions {
  uint16_t major_os = 0, minor_os = 0;
  uint16_t major_subsystem = 0, minor_subsystem = 0;
};

// What the file header and the optional header say of the image.
struct PeHeaders {
  uint16_t machine = 0;          // IMAGE_FILE_MACHINE_I386 for 32-bit x86
  uint16_t characteristics = 0;  // IMAGE_FILE_DLL among them for a DLL
  bool pe32 = false;             // the optional header is a PE32 one
  uint32_t size_of_image = 0;    // the mapped image's size, 0 unless pe32
};

// The file's bytes, at most `limit` of them from its start. Throws
// std::runtime_error when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, std::size_t limit = SIZE_MAX);

// The headers of the PE image held in `bytes` (file layout; the start of the
// file will do). Throws PeFormatError when there is no PE image.
PeHeaders ReadHeaders(const std::vector<uint8_t>& bytes);

// The export directory of a PE32 image held in `bytes` (file layout).
// Throws PeFormatError.
PeExports ReadExports(const std::vector<uint8_t>& bytes);

// The OS and subsystem versions of the optional header. Throws PeFormatError.
PeVersions ReadVersions(const std::vector<uint8_t>& bytes);

}  // namespace jek::check
