// The lines of a whole playlist text at once, the oracle that the block by
// block splitting of plhost is compared with, and how the tests and the
// benchmarks cut a text they hold into lines.
#pragma once

#include <string_view>
#include <vector>

namespace jek::testing {

// The lines of `text` with their breaks removed: CR LF, LF and a lone CR
// each end a line. A last line without a break counts; the empty text after
// a final break does not. Every other character (NUL included) stays.
// Throws std::bad_alloc.
inline std::vector<std::string_view> SplitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace jek::testing
