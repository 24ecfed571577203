/*
 * Parses the headers and export table of a 32-bit Windows image straight from its bytes, without
 * loading it. ReadExports and ReadVersions each build an Image over the bytes; its constructor
 * checks the signatures and locates the optional header and the section table. Tables inside the
 * image are named by relative virtual address, so those addresses pass through FileOffset before
 * anything is read. Each read is bounds-checked, and malformed input ends in PeFormatError.
 */
#include "host/check/pe_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace jek::check {
namespace {

// Offsets within the headers of a PE32 file.
constexpr uint32_t kDosNewHeaderOffset = 0x3C;
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kSectionHeaderSize = 40;
// Within the optional header of a PE32 image.
constexpr uint32_t kMajorOsVersion = 40;
constexpr uint32_t kMajorSubsystemVersion = 48;
// The first data directory sits at 96 only in PE32; a 64-bit optional header has it at 112, so the
// magic must be checked before this offset is used.
constexpr uint32_t kExportDirectoryEntry = 96;

// Holds a reference to the caller's bytes, not a copy: the vector must outlive the Image and stay
// unchanged.
class Image {
 public:
  explicit Image(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
    if (U16(0) != 0x5A4D) throw PeFormatError("no MZ header");
    nt_ = U32(kDosNewHeaderOffset);
    if (U32(nt_) != kPeSignature) throw PeFormatError("no PE signature");
    section_count_ = U16(nt_ + 6);
    const uint16_t optional_size = U16(nt_ + 20);
    optional_ = nt_ + 4 + kFileHeaderSize;
    if (U16(optional_) != kPe32Magic) throw PeFormatError("not a 32-bit (PE32) image");
    // The file states the size of its own optional header, so the section table is found from that
    // and not from a fixed size.
    sections_ = optional_ + optional_size;
  }

  uint32_t Optional() const noexcept { return optional_; }

  // Copies the bytes out because an offset taken from the file need not be aligned.
  uint16_t U16(uint32_t offset) const {
    Need(offset, 2);
    uint16_t value;
    std::memcpy(&value, bytes_.data() + offset, 2);
    return value;
  }
  uint32_t U32(uint32_t offset) const {
    Need(offset, 4);
    uint32_t value;
    std::memcpy(&value, bytes_.data() + offset, 4);
    return value;
  }

  // The file offset of a relative virtual address, through the section table.
  uint32_t FileOffset(uint32_t rva) const {
    for (uint32_t i = 0; i < section_count_; ++i) {
      const uint32_t header = sections_ + i * kSectionHeaderSize;
      const uint32_t virtual_size = U32(header + 8);
      const uint32_t virtual_address = U32(header + 12);
      const uint32_t raw_size = U32(header + 16);
      const uint32_t raw_offset = U32(header + 20);
      const uint32_t size = virtual_size > raw_size ? virtual_size : raw_size;
      // Testing the difference avoids a sum that could wrap. With a section at 0x1000 whose data
      // starts at 0x400 in the file, address 0x1234 gives 0x400 + 0x234 = 0x634.
      if (rva >= virtual_address && rva - virtual_address < size) {
        return raw_offset + (rva - virtual_address);
      }
    }
    throw PeFormatError("address " + std::to_string(rva) + " lies in no section");
  }

  // The zero-terminated text at a file offset.
  std::string Text(uint32_t offset) const {
    std::string text;
    for (;; ++offset) {
      // Checked for each byte, so text without a terminator throws at the end of the file.
      Need(offset, 1);
      if (bytes_[offset] == 0) return text;
      text.push_back(static_cast<char>(bytes_[offset]));
    }
  }

 private:
  void Need(uint32_t offset, uint32_t size) const {
    // The first test keeps the subtraction from wrapping. In a 10-byte file, 4 bytes at offset 8
    // fail because only 2 remain.
    if (offset > bytes_.size() || bytes_.size() - offset < size) {
      throw PeFormatError("the file ends inside its headers or tables");
    }
  }

  const std::vector<uint8_t>& bytes_;
  uint32_t nt_ = 0, optional_ = 0, sections_ = 0;
  uint16_t section_count_ = 0;
};

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open '" + file.string() + "'");
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PeExports ReadExports(const std::vector<uint8_t>& bytes) {
  const Image image(bytes);
  const uint32_t directory_rva = image.U32(image.Optional() + kExportDirectoryEntry);
  if (directory_rva == 0) throw PeFormatError("the image has no export directory");
  const uint32_t directory = image.FileOffset(directory_rva);
  PeExports exports;
  exports.ordinal_base = image.U32(directory + 16);
  exports.function_count = image.U32(directory + 20);
  const uint32_t name_count = image.U32(directory + 24);
  const uint32_t functions = image.FileOffset(image.U32(directory + 28));
  // Without names the two name tables may have no address at all, so translating them would throw
  // for a valid image.
  const uint32_t names = name_count != 0 ? image.FileOffset(image.U32(directory + 32)) : 0;
  const uint32_t ordinals = name_count != 0 ? image.FileOffset(image.U32(directory + 36)) : 0;
  for (uint32_t i = 0; i < name_count; ++i) {
    PeExport e;
    e.name_file_offset = image.FileOffset(image.U32(names + 4 * i));
    e.name = image.Text(e.name_file_offset);
    // Entry i of the ordinal table belongs to name i and holds an index into the function table,
    // without the base. With base 1, index 4 becomes ordinal 5, and its address is read at
    // functions + 16.
    const uint16_t index = image.U16(ordinals + 2 * i);
    if (index >= exports.function_count) {
      throw PeFormatError(e.name + " names address table entry " + std::to_string(index) + " of " +
                          std::to_string(exports.function_count));
    }
    e.ordinal = static_cast<uint16_t>(index + exports.ordinal_base);
    e.function_file_offset = functions + 4u * index;
    e.function_rva = image.U32(e.function_file_offset);
    exports.named.push_back(std::move(e));
  }
  return exports;
}

// Needs no export directory, so it also works on an image that exports nothing.
PeVersions ReadVersions(const std::vector<uint8_t>& bytes) {
  const Image image(bytes);
  const uint32_t o = image.Optional();
  return {image.U16(o + kMajorOsVersion), image.U16(o + kMajorOsVersion + 2),
          image.U16(o + kMajorSubsystemVersion), image.U16(o + kMajorSubsystemVersion + 2)};
}

}  // namespace jek::check
