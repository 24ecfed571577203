/* SPDX-License-Identifier: MIT */
// A playlist file's bytes turned into the lines a host passes to the
// plug-in, which reads the ANSI code page only. A file that starts with a
// byte order mark is UTF-8 or UTF-16 (little or big endian); its text is
// converted to the ANSI code page line by line. Any other file is taken as
// ANSI bytes, unchanged. A byte order mark at the start of a later line (the
// file's own, or EF BB BF in a file without one) is dropped as the first one
// is: playlists joined into one file with `cat` carry one at the start of
// each, and it is no character of the line. For plhost's own rewriting the
// lines can be had as UTF-8 instead (LineForm::kUtf8).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/plhost/playlist_lines.h"

namespace jek::plhost {

enum class TextEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

// The name of an encoding for messages ("UTF-8", "UTF-16 LE", ...).
const char* EncodingName(TextEncoding encoding) noexcept;

// What the decoder noticed about the file as a whole.
enum class TextNotice {
  kNulWithoutBom,   // an ANSI file with NUL bytes: likely not text (told once, when first seen)
  kOddUtf16Length,  // UTF-16 with a last odd byte, which was dropped (told by Finish)
  // A byte order mark at the start of a line other than the file's first
  // one, dropped (told once, before the first line that had one). Nothing
  // of the text is lost.
  kInnerByteOrderMark,
};

// What the decoder gives each line as.
enum class LineForm {
  kAnsi,  // the ANSI code page, as the plug-in reads it
  // UTF-8: a line of a file without a byte order mark is taken as UTF-8
  // when it is valid UTF-8 and converted from the ANSI code page when not;
  // a UTF-8 file's lines are passed as they are, valid or not (no problem
  // is told in this form: nothing was converted to a code page yet).
  kUtf8,
};

// Decodes a file that arrives in blocks, as above, without holding more than
// a block and the longest line. Characters that the ANSI code page cannot
// hold are replaced by its default character and reported; so are bytes that
// are not UTF-8 in a UTF-8 file.
class PlaylistDecoder {
 public:
  // Called for every line in order: its number (from 1), its bytes in the
  // decoder's LineForm without the break (valid during the call) and why it
  // did not convert exactly (empty when it did).
  using LineSink =
      std::function<void(int64_t number, std::string_view ansi, std::string_view problem)>;
  using NoticeSink = std::function<void(TextNotice notice)>;

  PlaylistDecoder(LineSink on_line, NoticeSink on_notice, LineForm form = LineForm::kAnsi);

  // Decodes the next block; lines whose break is in it go to the line sink.
  // A notice about NUL bytes comes before the lines of the block that holds
  // the first one. Throws what the sinks throw and std::bad_alloc.
  void Feed(std::string_view block);
  // The end of the file: the last line without a break, and the notice
  // about an odd UTF-16 length. Throws as Feed.
  void Finish();

  // The encoding, known once the first three bytes (or the whole file) came.
  TextEncoding encoding() const noexcept { return encoding_; }

 private:
  void Start(std::string_view head);
  void Decode(std::string_view bytes);
  void AnsiLine(std::string_view line);
  void Utf8Line(std::string_view line);
  void WideLine(std::wstring_view line);
  // `line` without the byte order marks it starts with, told once.
  std::string_view WithoutMarks(std::string_view line);
  std::wstring_view WithoutMarks(std::wstring_view line);

  LineSink on_line_;
  NoticeSink on_notice_;
  LineForm form_;
  TextEncoding encoding_ = TextEncoding::kAnsi;
  bool started_ = false;
  std::string head_;  // the first bytes, until a byte order mark can be told
  bool nul_seen_ = false;
  bool inner_mark_seen_ = false;
  int64_t number_ = 0;
  std::string odd_byte_;  // UTF-16: the first byte of a unit split between blocks
  std::wstring units_;    // UTF-16: one block's units
  BlockLineSplitter<char> bytes_;
  BlockLineSplitter<wchar_t> wide_;
};

}  // namespace jek::plhost
