// SPDX-License-Identifier: MIT
#include "checker/pe_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/windows_api.h"

namespace jek::check {
namespace {

// A PE32 file's bytes, read as the structures of <winnt.h>.
class Image {
 public:
  // Finds each header from the one before it, reading through At, so a file cut short inside them
  // ends in PeFormatError. The bytes are held by reference and must outlive the Image.
  explicit Image(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
    if (At<IMAGE_DOS_HEADER>(0).e_magic != IMAGE_DOS_SIGNATURE) throw PeFormatError("no MZ header");
    nt_offset_ = static_cast<uint32_t>(At<IMAGE_DOS_HEADER>(0).e_lfanew);
    if (At<uint32_t>(nt_offset_) != IMAGE_NT_SIGNATURE) throw PeFormatError("no PE signature");
    file_header_ = At<IMAGE_FILE_HEADER>(nt_offset_ + offsetof(IMAGE_NT_HEADERS32, FileHeader));
    // The magic word is read alone first because a 64-bit image lays out its optional header
    // differently. For such an image optional_ stays zeroed and Optional() throws.
    pe32_ = At<uint16_t>(nt_offset_ + offsetof(IMAGE_NT_HEADERS32, OptionalHeader)) ==
            IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    if (pe32_) {
      optional_ =
          At<IMAGE_OPTIONAL_HEADER32>(nt_offset_ + offsetof(IMAGE_NT_HEADERS32, OptionalHeader));
    }
    section_count_ = file_header_.NumberOfSections;
    // The section table follows the optional header at the length the file states, which need not
    // equal sizeof(IMAGE_OPTIONAL_HEADER32).
    sections_ = nt_offset_ + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                file_header_.SizeOfOptionalHeader;
  }

  const IMAGE_FILE_HEADER& FileHeader() const noexcept { return file_header_; }
  bool Pe32() const noexcept { return pe32_; }
  // The PE32 optional header. Throws PeFormatError for another kind of image.
  const IMAGE_OPTIONAL_HEADER32& Optional() const {
    if (!pe32_) throw PeFormatError("not a 32-bit (PE32) image");
    return optional_;
  }

  // The structure of type T at a file offset, copied out of the bytes.
  template <class T>
  T At(uint32_t offset) const {
    // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that
    // could overflow. In a file of 100 bytes, a 4-byte T at offset 98 has only 2 bytes left and
    // throws.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) {
      throw PeFormatError("the file ends inside its headers or tables");
    }
    T value;
    // Copied rather than cast, since an offset taken from the file need not be aligned for T.
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }

  // The file offset of a relative virtual address, through the section table.
  uint32_t FileOffset(uint32_t rva) const {
    for (uint32_t i = 0; i < section_count_; ++i) {
      const auto section = At<IMAGE_SECTION_HEADER>(sections_ + i * sizeof(IMAGE_SECTION_HEADER));
      const uint32_t size = std::max<uint32_t>(section.Misc.VirtualSize, section.SizeOfRawData);
      // The first comparison guards the unsigned subtraction in the second. For a section at
      // address 0x1000 whose raw data starts at 0x400, rva 0x1010 gives file offset 0x410.
      if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size) {
        return section.PointerToRawData + (rva - section.VirtualAddress);
      }
    }
    throw PeFormatError("address " + std::to_string(rva) + " lies in no section");
  }

  // The zero-terminated text at a file offset.
  std::string Text(uint32_t offset) const {
    std::string text;
    // Each character goes through At, so a text without its terminator throws at the end of the
    // file instead of reading past the buffer.
    for (char c; (c = At<char>(offset)) != 0; ++offset) text.push_back(c);
    return text;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  uint32_t nt_offset_ = 0, sections_ = 0;
  uint16_t section_count_ = 0;
  IMAGE_FILE_HEADER file_header_{};
  bool pe32_ = false;
  IMAGE_OPTIONAL_HEADER32 optional_{};
};

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open '" + file.string() + "'");
  // SIZE_MAX means no limit and cannot be a buffer size, so the whole file is read through
  // iterators that grow the vector.
  if (limit == SIZE_MAX) {
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
  }
  std::vector<uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  // A file shorter than the limit is no error: the buffer is cut to what was read, so 10 bytes
  // read under a limit of 65536 give a vector of 10.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

PeHeaders ReadHeaders(const std::vector<uint8_t>& bytes) {
  const Image image(bytes);
  PeHeaders headers;
  headers.machine = image.FileHeader().Machine;
  headers.characteristics = image.FileHeader().Characteristics;
  headers.pe32 = image.Pe32();
  // Optional() throws for other images, so the test lets their machine and characteristics still
  // be reported.
  if (headers.pe32) headers.size_of_image = image.Optional().SizeOfImage;
  return headers;
}

PeExports ReadExports(const std::vector<uint8_t>& bytes) {
  const Image image(bytes);
  const IMAGE_DATA_DIRECTORY entry = image.Optional().DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (image.Optional().NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT ||
      entry.VirtualAddress == 0) {
    throw PeFormatError("the image has no export directory");
  }
  const auto directory = image.At<IMAGE_EXPORT_DIRECTORY>(image.FileOffset(entry.VirtualAddress));
  PeExports exports;
  exports.directory_rva = entry.VirtualAddress;
  exports.directory_size = entry.Size;
  exports.ordinal_base = directory.Base;
  // An empty table may have address 0, which FileOffset could refuse as lying in no section, so
  // the address is translated only when there are entries. The name and ordinal tables below are
  // treated alike.
  const uint32_t functions =
      directory.NumberOfFunctions != 0 ? image.FileOffset(directory.AddressOfFunctions) : 0;
  for (uint32_t i = 0; i < directory.NumberOfFunctions; ++i) {
    exports.functions.push_back(image.At<uint32_t>(functions + 4 * i));
  }
  const uint32_t names =
      directory.NumberOfNames != 0 ? image.FileOffset(directory.AddressOfNames) : 0;
  const uint32_t ordinals =
      directory.NumberOfNames != 0 ? image.FileOffset(directory.AddressOfNameOrdinals) : 0;
  for (uint32_t i = 0; i < directory.NumberOfNames; ++i) {
    PeExport e;
    e.name_file_offset = image.FileOffset(image.At<uint32_t>(names + 4 * i));
    e.name = image.Text(e.name_file_offset);
    // The ordinal table runs parallel to the name table and holds indexes into the address table,
    // without the base. The check that follows keeps functions[index] in range.
    const auto index = image.At<uint16_t>(ordinals + 2 * i);
    if (index >= directory.NumberOfFunctions) {
      throw PeFormatError(e.name + " names address table entry " + std::to_string(index) + " of " +
                          std::to_string(directory.NumberOfFunctions));
    }
    // Index 4 with a base of 1 becomes ordinal 5.
    e.ordinal = static_cast<uint16_t>(index + directory.Base);
    e.function_file_offset = functions + 4u * index;
    e.function_rva = exports.functions[index];
    exports.named.push_back(std::move(e));
  }
  return exports;
}

PeVersions ReadVersions(const std::vector<uint8_t>& bytes) {
  const Image image(bytes);
  const IMAGE_OPTIONAL_HEADER32& o = image.Optional();
  return {o.MajorOperatingSystemVersion, o.MinorOperatingSystemVersion, o.MajorSubsystemVersion,
          o.MinorSubsystemVersion};
}

}  // namespace jek::check
