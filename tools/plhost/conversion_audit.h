/* SPDX-License-Identifier: MIT */
// Whether converting a playlist keeps what it holds. The plug-in's writer
// writes the header "#EXTM3U", one path line an entry and an "#EXTINF:" line
// for each title read from one; everything else of the input is lost. The
// audit follows what the plug-in read rather than reading the lines by
// rules of its own: it is fed each line with the entry the plug-in completed
// at it, or else with what the plug-in holds for the next entry after it
// (JEK_PL_Out_2 and JEK_PL_Time, see HeldInfo). A line after which that
// changed to a title is the line whose title waits; the entry that then
// comes carries it or not. It reports at once what will not reach the
// output and sums it up at the end.
//
// A line reaches OUT as itself (it gave an entry, or it is blank or
// "#EXTM3U", which the writer writes itself) or as part of an entry (its
// title and duration waited and the next entry has them). Every other line
// is lost, named by its own number:
//  - a media line (not blank, not a '#' line) that gave no entry;
//  - a line whose title waited but that the next entry does not carry:
//    another line took its place first (a media line that gave no entry
//    uses it up), the entry has another title or duration, no entry comes;
//  - every other line: '#' lines that set no title (comments, other
//    directives, "#EXTINF:" lines the plug-in did not read: the marker in
//    another case, a line it raised on, --use-extinf 0), worded by what the
//    line looks like (info_line.h reads it leniently for the message only);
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

// What the plug-in holds for the next entry after a line that gave none:
// the title JEK_PL_Out_2 gives (empty for none) and JEK_PL_Time's duration.
struct HeldInfo {
  std::string title;
  int32_t duration = -1;
};

// The losses of a conversion by kind; 64-bit, as a playlist may hold more
// lines than 32 bits count.
struct ConversionTally {
  int64_t lines_dropped = 0;  // media lines that gave no entry
  int64_t titles_lost = 0;    // #EXTINF: lines whose title or duration is not carried
  int64_t other_lines = 0;    // comments and other directives
  int64_t decoding = 0;       // lines whose characters did not convert exactly
  int64_t not_text = 0;       // 1 for input that looks like no text
  int64_t Total() const noexcept {
    return lines_dropped + titles_lost + other_lines + decoding + not_text;
  }
};

// "plhost: FILE: the conversion drops or changes 2 lines not taken as
// entries, 1 other '#' line" (the kinds that occurred) and a line break;
// empty when nothing is lost.
std::string LossSummary(const std::string& file, const ConversionTally& tally);

class ConversionAudit {
 public:
  // A loss at line `line`, worded for a FILE:LINE: message (UTF-8).
  using LossSink = std::function<void(int64_t line, const std::string& message)>;

  // An audit of a read with the flag --use-extinf `use_ext_inf` (for the
  // wording), telling `on_loss` of each loss as it is found.
  ConversionAudit(uint8_t use_ext_inf, LossSink on_loss);

  // Line `number` (ANSI bytes, as passed to the plug-in); `entry` the entry
  // the plug-in completed at it, or null, and then `held` what the plug-in
  // holds after it; `raised` whether its call raised. Lines come in order.
  // Throws what `on_loss` throws and std::bad_alloc.
  void Feed(int64_t number, std::string_view line, const Entry* entry, const HeldInfo& held,
            bool raised);

  // Ends the input: a title that waits with no entry after it is lost.
  void Finish();

  // Counts what decoding changed: `lines` lines, and a file that is no text
  // when `not_text`. The decoder reports them itself.
  void NoteDecoding(int64_t lines, bool not_text) noexcept;

  const ConversionTally& tally() const noexcept { return tally_; }

  std::string Summary(const std::string& file) const { return LossSummary(file, tally_); }

 private:
  struct Waiting {
    int64_t number = 0;
    HeldInfo held;       // what the plug-in held after it
    bool media = false;  // not blank, not a '#' line
  };
  void Lose(int64_t number, const std::string& message, int64_t ConversionTally::*kind);
  // The line that set no title and gave no entry, told as lost.
  void LoseLine(int64_t number, std::string_view line, bool raised);
  // The waiting title settled: carried by `entry`, or lost for `why` (the
  // entry's title when there is one).
  void Settle(const Entry* entry, const std::string& why);

  uint8_t use_ext_inf_;
  LossSink on_loss_;
  HeldInfo last_;    // what the plug-in held after the line before
  Waiting waiting_;  // the line whose title waits, when has_waiting_
  bool has_waiting_ = false;
  ConversionTally tally_;
};

}  // namespace jek::plhost
