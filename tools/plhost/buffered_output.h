/* SPDX-License-Identifier: MIT */
// Output in large writes, every one of them checked: standard output, OUT
// and the temporary file all go through it, so that a full disk, a closed
// pipe or a failing device is told, never lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/windows_api.h"

namespace jek::plhost {

// Bytes gathered into blocks of kBlockSize and written to a handle it does
// not own. When the handle is a console the text is shown through
// WriteConsoleW, converted from `code_page` (CP_UTF8 for plhost's own text,
// CP_ACP for the plug-in's M3U text), a whole line at a time.
class BufferedOutput {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // `name` names the output in messages ("standard output", "'out.m3u'").
  // Throws std::bad_alloc.
  BufferedOutput(HANDLE handle, std::string name, uint32_t code_page);
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  // Adds `bytes`; writes a block whenever one is full. Throws FileError
  // ("cannot write NAME: reason") and std::bad_alloc.
  void Append(std::string_view bytes);
  // Room for `size` bytes after what is held, written by the caller in
  // place and kept with Commit; writes what is held first when the room is
  // not there. Throws as Append.
  char* Room(std::size_t size);
  // Keeps the bytes written into the last Room up to `end` (at most its
  // size). Never throws.
  void Commit(const char* end) noexcept {
    const auto size = static_cast<std::size_t>(end - (data_.get() + held_));
    held_ += size;
    appended_ += size;
  }
  // Writes everything held. Throws FileError.
  void Flush();
  // The bytes appended so far.
  uint64_t appended() const noexcept { return appended_; }

 private:
  void Write(std::string_view bytes);
  // Writes what is held (on a console only up to its last line break) and
  // moves the rest to the front.
  void WriteHeld();

  HANDLE handle_;
  std::string name_;
  uint32_t code_page_;
  bool console_;
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = kBlockSize;  // of data_; more only for a longer console line
  std::size_t held_ = 0;               // bytes of data_ not yet written
  uint64_t appended_ = 0;
};

// Standard output for plhost's output (UTF-8 text), made on first use.
BufferedOutput& StandardOutput();

}  // namespace jek::plhost
