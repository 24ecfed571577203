/* SPDX-License-Identifier: MIT */
// Splits a fuzzer's input in two streams: text lines taken from the front and
// control bytes taken from the back, so that a plain playlist makes a useful
// seed and every mutation still steers both the texts and the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/lines.h"

namespace jek::fuzz {

// An integer of type T made of the next sizeof(T) bytes that `source` gives
// through its Byte() (in memory order); does not throw.
template <class T, class Source>
T IntegerFrom(Source& source) noexcept {
  unsigned char bytes[sizeof(T)];
  for (unsigned char& b : bytes) b = source.Byte();
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

class FuzzInput {
 public:
  // Reads `size` bytes at `data`, which must outlive the object.
  FuzzInput(const uint8_t* data, std::size_t size) noexcept
      : data_(reinterpret_cast<const char*>(data)), back_(size) {}

  // True once the two streams have met.
  bool Exhausted() const noexcept { return front_ >= back_; }

  // The bytes from the front up to the next LF (not included); the LF is
  // consumed. Empty once the streams have met.
  std::string_view NextLine() noexcept {
    if (Exhausted()) return {};
    std::string_view rest(data_ + front_, back_ - front_);
    // LF alone ends a line, so that a CR reaches the plug-in inside its line.
    const std::string_view line = util::TakeLine(rest, "\n");
    front_ = back_ - rest.size();
    return line;
  }

  // One control byte from the back; 0 once the streams have met.
  uint8_t Byte() noexcept { return Exhausted() ? 0 : static_cast<uint8_t>(data_[--back_]); }

  // An integer made of control bytes (missing ones are 0).
  template <class T>
  T Integer() noexcept {
    return IntegerFrom<T>(*this);
  }

 private:
  const char* data_;
  std::size_t front_ = 0;
  std::size_t back_;
};

}  // namespace jek::fuzz
