// SPDX-License-Identifier: MIT
#include "reader/line_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/byte_copy.h"
#include "core/text_ops.h"
#include "reader/line_scan.h"

namespace jek {
namespace {

// Field := a text passed in, as Assign does it, with the case of every line
// inline: another record than the one the field holds, not a constant.
void StorePassed(HostString* field, HostString text) {
  if (text && *field != text && RefCountOf(text) > 0) {
    Retain(text);
    Adopt(field, text);
    return;
  }
  Assign(field, text);
}

// Block size of a new WorkTitle: titles of up to 55 bytes, most of them,
// then fit into the one block, written over in place line after line.
constexpr int32_t kWorkTitleBlock = 64;

// WorkTitle := the bytes of `title`, which lie in the line. A record that the
// reader made and that no one else holds (RefCount 1: not shared by OutTitle,
// nor by the host, nor passed in as the line) is written over in place when
// its block has room; otherwise a new record is made first and the old one
// given up after.
void SetWorkTitle(PluginState& state, std::string_view title) {
  const HostString work = state.WorkTitle;
  const auto n = static_cast<int64_t>(title.size());
  if (n > 0 && state.WorkCapacity > 0 && n + kRecordOverhead <= state.WorkCapacity && work &&
      RefCountOf(work) == 1) {
    CopyDistinct(work.chars, title.data(), title.size());
    work.chars[n] = '\0';
    HeaderOf(work)->Length = static_cast<int32_t>(n);
    return;
  }
  const int64_t block = std::max<int64_t>(n + kRecordOverhead, kWorkTitleBlock);
  HostString fresh = AllocateInBlock(n, block);
  if (fresh) CopyDistinct(fresh.chars, title.data(), title.size());
  state.WorkCapacity = fresh ? static_cast<int32_t>(block) : 0;
  Adopt(&state.WorkTitle, fresh);
}

// The title of an "#EXTINF:" line and its duration, taken from the first comma
// and colon that the scan found.
void TakeExtInfTitle(PluginState& state, std::string_view line, const LineScan& scan) {
  const int32_t comma = scan.comma;
  const std::string_view title = TextCopy(line, int64_t{comma} + 1, TextLength(line) - comma + 1);
  SetWorkTitle(state, title);
  const int32_t duration =
      ParseInteger(TextCopy(line, int64_t{scan.colon} + 1, int64_t{comma} - scan.colon - 1));
  state.Duration = duration;
  if (EndsWithSpace(title)) {
    Assign(&state.OutTitle, state.WorkTitle);
  } else {
    // The title and its space in one new record, made from the line's bytes
    // (those of WorkTitle), before the old title is given up.
    HostString spaced = Allocate(int64_t{TextLength(title)} + 1);
    CopyDistinct(spaced.chars, title.data(), title.size());
    spaced.chars[title.size()] = ' ';
    Adopt(&state.OutTitle, spaced);
  }
  CountUp(state.TitleCount);
  state.TitleWaiting = true;
}

void TakeDerivedTitle(PluginState& state, std::string_view line) {
  const std::string_view source =
      state.StripExt == 1 ? TextCopy(line, 1, int64_t{TextLength(line)} - 4) : line;
  FromBytes(&state.OutTitle, FileNamePart(source));
  CountUp(state.TitleCount);
}

// A path line's count and title, once OutPath holds it.
void TakePath(PluginState& state, std::string_view text) {
  CountUp(state.PathCount);
  if (!state.TitleWaiting) TakeDerivedTitle(state, text);
  state.TitleWaiting = false;
}

}  // namespace

void ReadLine(PluginState& state, HostString line, HostString ext, uint8_t strip,
              uint8_t use_ext_inf) {
  // A line of the M3U playlist under way, passed as a record: storing the
  // extension again would change nothing, so the line is scanned before it is
  // stored, and a path line that OutPath does not hold yet takes both its
  // references, LineText's and OutPath's, in one increment.
  const bool ahead = ExtensionStored(state, ext) && state.ExtIsM3u && line &&
                     line != state.LineText && RefCountOf(line) > 0;
  if (!ahead) {
    StorePassed(&state.LineText, line);
    state.StripExt = strip;
    state.UseExtInf = use_ext_inf;
    if (!StoreExtension(state, ext)) return;
  }
  const std::string_view text = View(ahead ? line : state.LineText);
  const LineScan scan = ScanLine(text);
  if (ahead) {
    if (scan.kind == LineKind::kPath && line != state.OutPath) {
      AssignTwice(&state.LineText, line);
      state.StripExt = strip;
      state.UseExtInf = use_ext_inf;
      Adopt(&state.OutPath, line);
      TakePath(state, text);
      return;
    }
    Retain(line);
    Adopt(&state.LineText, line);
    state.StripExt = strip;
    state.UseExtInf = use_ext_inf;
  }
  switch (scan.kind) {
    case LineKind::kExtInf:
      if (state.UseExtInf == 1) TakeExtInfTitle(state, text, scan);
      return;
    case LineKind::kDirective:
      return;
    case LineKind::kPath:
      StorePassed(&state.OutPath, state.LineText);
      TakePath(state, text);
      return;
    case LineKind::kOther:
      if (state.TitleWaiting) {
        // The line uses up the waiting title; its duration goes with it, so
        // that it cannot land on the next entry.
        TakeDerivedTitle(state, text);
        state.Duration = -1;
      }
      state.TitleWaiting = false;
      return;
  }
}

}  // namespace jek
