// Whether converting a playlist keeps what it holds. The plug-in's writer
// writes the header "#EXTM3U", one path line an entry and an "#EXTINF:" line
// for each title read from one; everything else of the input is lost. The
// audit is fed each line as it is read, together with the entry the plug-in
// completed at it, reports at once what will not reach the output and sums
// it up at the end.
//
// What counts as lost, line by line:
//  - a media line (not blank, not a '#' line) that gave no entry;
//  - the title or the duration of an "#EXTINF:" line (read leniently, see
//    info_line.h) that the entry of the next media line does not carry: the
//    marker in lower case, a duration the plug-in cannot read, a blank line
//    in between that takes the title, --use-extinf 0;
//  - an "#EXTINF:" line that the plug-in took as a path;
//  - a '#' line other than "#EXTM3U" and "#EXTINF:" lines (comments and
//    other directives), unless the plug-in took it as a path;
//  - a line whose characters did not convert exactly, and a file that looks
//    like no text (counted through NoteDecoding; reported where decoded).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/playlist_loops.h"

namespace jek::plhost {

using host::Entry;

// The losses of a conversion by kind.
struct ConversionTally {
  int lines_dropped = 0;  // media lines that gave no entry
  int titles_lost = 0;    // #EXTINF: lines whose title or duration is not carried
  int info_as_paths = 0;  // #EXTINF: lines taken as paths
  int other_lines = 0;    // comments and other directives
  int decoding = 0;       // lines whose characters did not convert exactly
  int not_text = 0;       // 1 for input that looks like no text
  int Total() const noexcept {
    return lines_dropped + titles_lost + info_as_paths + other_lines + decoding + not_text;
  }
};

class ConversionAudit {
 public:
  // A loss at line `line`, worded for a FILE:LINE: message (UTF-8).
  using LossSink = std::function<void(int64_t line, const std::string& message)>;

  // An audit of a read with the flag --use-extinf `use_ext_inf`, telling
  // `on_loss` of each loss as it is found.
  ConversionAudit(uint8_t use_ext_inf, LossSink on_loss);

  // Line `number` (ANSI bytes, as passed to the plug-in); `entry` the entry
  // the plug-in completed at it, or null; `raised` whether its call raised.
  // Lines come in order. Throws what `on_loss` throws and std::bad_alloc.
  void Feed(int64_t number, std::string_view line, const Entry* entry, bool raised);

  // Ends the input: an "#EXTINF:" line with no media line after it is lost.
  void Finish();

  // Counts what decoding changed: `lines` lines, and a file that is no text
  // when `not_text`. The decoder reports them itself.
  void NoteDecoding(int lines, bool not_text) noexcept;

  const ConversionTally& tally() const noexcept { return tally_; }

  // "plhost: FILE: the conversion drops or changes 2 lines not taken as
  // entries, 1 other '#' line" (the kinds that occurred) and a line break;
  // empty when nothing is lost.
  std::string Summary(const std::string& file) const;

 private:
  struct PendingInfo {
    int64_t number = 0;
    std::string title;  // what it holds, ANSI; empty when `has_title` is false
    bool has_title = false;
    std::string duration;  // its duration text, ANSI
    bool exact_marker = false;
    bool raised = false;
  };
  void Lose(int64_t number, const std::string& message, int ConversionTally::*kind);
  void CheckPending(const Entry* entry);

  uint8_t use_ext_inf_;
  LossSink on_loss_;
  PendingInfo pending_;  // the #EXTINF: line waiting for its media line, when has_pending_
  bool has_pending_ = false;
  ConversionTally tally_;
};

}  // namespace jek::plhost
