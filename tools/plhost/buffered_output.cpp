// SPDX-License-Identifier: MIT
#include "tools/plhost/buffered_output.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tools/plhost/file_io.h"
#include "util/console.h"
#include "util/text_codes.h"

namespace jek::plhost {
// Gathers bytes in one block of memory and passes them on in large writes. Append copies through
// Room and Commit, Room calls WriteHeld when space runs out, and WriteHeld and Flush both end in
// Write, which loops until the handle has taken everything. No destructor writes the rest, so the
// last bytes go out only when the caller calls Flush.
BufferedOutput::BufferedOutput(HANDLE handle, std::string name, uint32_t code_page)
    : handle_(handle),
      name_(std::move(name)),
      code_page_(code_page),
      console_(util::IsConsole(handle)),
      data_(new char[kBlockSize]) {}

void BufferedOutput::Append(std::string_view bytes) {
  // With 1,000,000 bytes held, 100,000 more would pass the 1,048,576 of a block, so the held ones
  // go out first and the new ones are then copied. Bytes that fill a block alone skip the copy,
  // after the held ones to keep the order.
  if (held_ + bytes.size() >= kBlockSize) {
    WriteHeld();
    if (!console_ && bytes.size() >= kBlockSize) {
      // Counted here because this path does not reach Commit.
      appended_ += bytes.size();
      Write(bytes);
      return;
    }
  }
  char* const room = Room(bytes.size());
  std::memcpy(room, bytes.data(), bytes.size());
  Commit(room + bytes.size());
}

char* BufferedOutput::Room(std::size_t size) {
  if (held_ + size > capacity_) WriteHeld();
  if (held_ + size > capacity_) {
    // A console line longer than a block, or a room larger than one; twice
    // the size at least, so that a line written in pieces is copied a
    // bounded number of times.
    const std::size_t capacity = std::max(held_ + size, 2 * capacity_);
    std::unique_ptr<char[]> data(new char[capacity]);
    std::memcpy(data.get(), data_.get(), held_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  return data_.get() + held_;
}

void BufferedOutput::WriteHeld() {
  if (held_ == 0) return;
  // A console is given whole lines, so that no character is cut in two.
  std::size_t end = held_;
  // Of "ab\ncd" the first 3 bytes are written and "cd" stays; without a line feed nothing is
  // written, and Room has to grow the block.
  if (console_) {
    const std::size_t feed = std::string_view(data_.get(), held_).rfind('\n');
    end = feed == std::string_view::npos ? 0 : feed + 1;
  }
  Write(std::string_view(data_.get(), end));
  std::memmove(data_.get(), data_.get() + end, held_ - end);
  held_ -= end;
}

void BufferedOutput::Flush() {
  Write(std::string_view(data_.get(), held_));
  // Reached only when Write did not throw, so after a failure the bytes still count as held.
  held_ = 0;
}

void BufferedOutput::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (console_) {
    const std::wstring wide =
        code_page_ == CP_UTF8 ? util::Utf8ToWide(bytes) : util::Widen(bytes, code_page_);
    std::wstring_view rest(wide);
    while (!rest.empty()) {
      const DWORD chunk = rest.size() > 0x4000 ? 0x4000 : static_cast<DWORD>(rest.size());
      DWORD written = 0;
      if (!WriteConsoleW(handle_, rest.data(), chunk, &written, nullptr) || written == 0) {
        ThrowFileError("cannot write " + name_);
      }
      rest.remove_prefix(written);
    }
    return;
  }
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > kBlockSize ? kBlockSize : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A write that succeeds with 0 bytes counts as a failure, or the loop would never end.
    if (!Files().Write(handle_, bytes.data(), chunk, &written) || written == 0) {
      ThrowFileError("cannot write " + name_);
    }
    bytes.remove_prefix(written);
  }
}

BufferedOutput& StandardOutput() {
  static BufferedOutput output(GetStdHandle(STD_OUTPUT_HANDLE), "standard output", CP_UTF8);
  return output;
}

}  // namespace jek::plhost
