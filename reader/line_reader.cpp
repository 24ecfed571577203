#include "reader/line_reader.h"

#include <cstring>
#include <string_view>

#include "core/text_ops.h"
#include "reader/line_scan.h"

namespace jek {
namespace {

// Field := a text passed in, as Assign does it, with the case of every line
// inline: another record than the one the field holds, not a constant.
void StorePassed(HostString* field, HostString text) {
  if (text && *field != text && RefCountOf(text) > 0) {
    Retain(text);
    HostString old = *field;
    field->chars = text.chars;
    Release(&old);
    return;
  }
  Assign(field, text);
}

// The title of an "#EXTINF:" line and its duration, taken from the first comma
// and colon that the scan found.
void TakeExtInfTitle(PluginState& state, std::string_view line, const LineScan& scan) {
  const int32_t comma = scan.comma;
  const std::string_view title = TextCopy(line, int64_t{comma} + 1, TextLength(line) - comma + 1);
  FromBytes(&state.WorkTitle, title);
  const int32_t duration =
      ParseInteger(TextCopy(line, int64_t{scan.colon} + 1, int64_t{comma} - scan.colon - 1));
  state.Duration = duration;
  if (EndsWithSpace(title)) {
    Assign(&state.OutTitle, state.WorkTitle);
  } else {
    // The title and its space in one new record, made from the line's bytes
    // (those of WorkTitle), before the old title is given up.
    HostString spaced = Allocate(int64_t{TextLength(title)} + 1);
    if (!title.empty()) std::memcpy(spaced.chars, title.data(), title.size());
    spaced.chars[title.size()] = ' ';
    HostString old = state.OutTitle;
    state.OutTitle = spaced;
    Release(&old);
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

}  // namespace

void In(PluginState& state, HostString line, HostString ext, uint8_t strip, uint8_t use_ext_inf) {
  StorePassed(&state.LineText, line);
  state.StripExt = strip;
  state.UseExtInf = use_ext_inf;
  if (!StoreExtension(state, ext)) return;

  const std::string_view text = View(state.LineText);
  const LineScan scan = ScanLine(text);
  switch (scan.kind) {
    case LineKind::kExtInf:
      if (state.UseExtInf == 1) TakeExtInfTitle(state, text, scan);
      return;
    case LineKind::kDirective:
      return;
    case LineKind::kPath:
      StorePassed(&state.OutPath, state.LineText);
      CountUp(state.PathCount);
      if (!state.TitleWaiting) TakeDerivedTitle(state, text);
      break;
    case LineKind::kOther:
      if (state.TitleWaiting) TakeDerivedTitle(state, text);
      break;
  }
  state.TitleWaiting = false;
}

}  // namespace jek
