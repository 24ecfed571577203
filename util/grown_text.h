/* SPDX-License-Identifier: MIT */
// The Windows calls that write a text into a caller's buffer and say when it
// is too small, each with its own way of saying so, behind one loop.
#pragma once

#include <cstddef>
#include <string>

#include "util/windows_api.h"

namespace jek::util {

// Calls `fill(buffer, size)` with a buffer of `size` wide characters,
// starting at `first_size` and growing until the text fits. `fill` returns
// the text's length without its zero when it fits (less than `size`), a
// number not less than `size` when the buffer was too small (the size it
// needs, or `size` itself when the call does not tell), and 0 when the call
// failed. Gives the text, or an empty one when the call failed or the text
// would pass the longest name Windows has.
template <class Fill>
std::wstring GrownText(std::size_t first_size, Fill fill) {
  constexpr std::size_t kLongestName = 32768;
  std::wstring text(first_size < 1 ? 1 : first_size, L'\0');
  for (;;) {
    const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    if (text.size() > kLongestName) return {};
    text.resize(length + 1 > text.size() * 2 ? length + 1 : text.size() * 2);
  }
}

}  // namespace jek::util
