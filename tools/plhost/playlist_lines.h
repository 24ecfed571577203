/* SPDX-License-Identifier: MIT */
// Splitting a playlist file into lines the way a host hands them over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/byte_scan.h"

namespace jek::plhost {

// The same split over text that arrives in blocks: Feed each block in order,
// then Finish. `sink(line)` is called for every line as soon as its break
// has arrived (a CR at the end of a block waits for the next block's first
// character); the view lasts until the call returns. Memory is one block's
// worth plus the longest line. Throws what `sink` throws and std::bad_alloc.
template <class Char>
class BlockLineSplitter {
 public:
  using View = std::basic_string_view<Char>;

  template <class Sink>
  void Feed(View block, Sink&& sink) {
    std::size_t start = 0;
    if (after_cr_ && !block.empty()) {
      after_cr_ = false;
      if (block.front() == Char('\n')) start = 1;
    }
    const Char* const data = block.data();
    const std::size_t size = block.size();
    for (std::size_t i = util::FindLineBreak(block, start); i < size;
         i = util::FindLineBreak(block, start)) {
      const Char c = data[i];
      if (held_.empty()) {
        sink(View(data + start, i - start));
      } else {
        held_.append(data + start, i - start);
        sink(View(held_));
        held_.clear();
      }
      if (c == Char('\r')) {
        if (i + 1 == size) {
          after_cr_ = true;
        } else if (data[i + 1] == Char('\n')) {
          ++i;
        }
      }
      start = i + 1;
    }
    if (start < size) held_.append(data + start, size - start);
  }

  // Gives the last line when it had no break.
  template <class Sink>
  void Finish(Sink&& sink) {
    after_cr_ = false;
    if (held_.empty()) return;
    sink(View(held_));
    held_.clear();
  }

 private:
  std::basic_string<Char> held_;  // the start of a line whose break has not come yet
  bool after_cr_ = false;         // the last block ended in CR: a first LF belongs to it
};

namespace detail {
template <class Char>
constexpr std::basic_string_view<Char> ExtensionOf(std::basic_string_view<Char> file_name,
                                                   std::basic_string_view<Char> separators) {
  using View = std::basic_string_view<Char>;
  const std::size_t name_start = file_name.find_last_of(separators);
  const std::size_t dot = file_name.rfind(Char('.'));
  if (dot == View::npos) return {};
  if (name_start != View::npos && dot < name_start) return {};
  if (dot + 1 == file_name.size()) return {};
  return file_name.substr(dot);
}
}  // namespace detail

// The extension of a file name or path with its full stop (".m3u"): the text
// from the last '.' after the last '\', '/' or ':'; empty when there is none,
// and for the names "." and ".." and a name that ends in a full stop
// (Windows drops trailing full stops from file names). The same rules for
// the UTF-8 names of the command line and the UTF-16 paths of the file API.
// Never throws.
constexpr std::string_view ExtensionOf(std::string_view file_name) noexcept {
  return detail::ExtensionOf(file_name, std::string_view("\\/:"));
}
constexpr std::wstring_view ExtensionOf(std::wstring_view file_name) noexcept {
  return detail::ExtensionOf(file_name, std::wstring_view(L"\\/:"));
}

}  // namespace jek::plhost
