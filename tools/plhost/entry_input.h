/* SPDX-License-Identifier: MIT */
// The lines of `plhost write`'s standard input, as UTF-8: its bytes as they
// are (what `read` prints), or, when it starts with a UTF-16 byte order
// mark (what a Windows shell's redirection writes), its text converted line
// by line as a playlist's is.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tools/plhost/playlist_lines.h"
#include "tools/plhost/playlist_text.h"

namespace jek::plhost {

class EntryInput {
 public:
  // Called for every line in order, without its break; the view lasts until
  // the call returns. A UTF-8 byte order mark stays at the start of the
  // first line; a UTF-16 one is dropped.
  using LineSink = std::function<void(std::string_view utf8)>;

  explicit EntryInput(LineSink on_line);

  // The next block of the input. Throws what the sink throws and
  // std::bad_alloc.
  void Feed(std::string_view block);
  // The end of the input: the last line without a break; a UTF-16 input
  // that ends in half a character is warned of. Throws as Feed and
  // FileError.
  void Finish();

 private:
  void Start();
  void Pass(std::string_view bytes);

  LineSink on_line_;
  bool started_ = false;
  std::string head_;  // the first byte, until a UTF-16 byte order mark can be told
  std::optional<PlaylistDecoder> utf16_;
  BlockLineSplitter<char> bytes_;
};

}  // namespace jek::plhost
