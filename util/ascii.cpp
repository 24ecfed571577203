// SPDX-License-Identifier: MIT
#include "util/ascii.h"

namespace jek::util {

// Narrows the view from both ends without copying, so the result points into the caller's text.
std::string_view TrimBlanks(std::string_view text) noexcept {
  while (!text.empty() && IsAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace jek::util
