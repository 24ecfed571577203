#include "reader/line_reader.h"

#include <cstring>
#include <string_view>

#include "core/text_ops.h"

namespace jek {
namespace {

constexpr std::string_view kMarker = "#EXTINF:";
const ConstantRecord kSpace(" ");

bool Contains(std::string_view s, char c) noexcept {
  return !s.empty() && std::memchr(s.data(), c, s.size()) != nullptr;
}

// TextPos of the marker; most "#EXTINF:" lines start with it.
int32_t MarkerPos(std::string_view line) noexcept {
  return line.starts_with(kMarker) ? 1 : TextPos(kMarker, line);
}

// A line names a media file when ":\" stands at position 2, or when it holds
// a backslash and a full stop and no ":\" beyond position 2.
bool IsPathLine(std::string_view line) noexcept {
  // A drive path: ":\" at 2 is the first, as none can start at 1 before a ':'.
  const bool drive_path = line.size() >= 3 && line[1] == ':' && line[2] == '\\';
  const int32_t drive = drive_path ? 2 : TextPos(":\\", line);
  if (drive > 2) return false;
  return drive == 2 || (Contains(line, '\\') && Contains(line, '.'));
}

void TakeExtInfTitle(PluginState& state, std::string_view line) {
  const int32_t comma = TextPos(",", line);
  FromBytes(&state.WorkTitle, TextCopy(line, int64_t{comma} + 1, TextLength(line) - comma + 1));
  // The marker holds the first colon when the line starts with it.
  const int32_t colon = line.starts_with(kMarker) ? TextLength(kMarker) : TextPos(":", line);
  const int32_t duration =
      ParseInteger(TextCopy(line, int64_t{colon} + 1, int64_t{comma} - colon - 1));
  state.Duration = duration;
  if (EndsWithSpace(View(state.WorkTitle))) {
    Assign(&state.OutTitle, state.WorkTitle);
  } else {
    Concat(&state.OutTitle, {state.WorkTitle, kSpace.Value()});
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
  Assign(&state.LineText, line);
  state.StripExt = strip;
  state.UseExtInf = use_ext_inf;
  if (!StoreExtension(state, ext)) return;

  const std::string_view text = View(state.LineText);
  if (MarkerPos(text) > 0) {
    if (state.UseExtInf == 1) TakeExtInfTitle(state, text);
    return;
  }
  if (text.empty() || text.front() == '#') return;

  if (IsPathLine(text)) {
    Assign(&state.OutPath, state.LineText);
    CountUp(state.PathCount);
    if (!state.TitleWaiting) TakeDerivedTitle(state, text);
  } else if (state.TitleWaiting) {
    TakeDerivedTitle(state, text);
  }
  state.TitleWaiting = false;
}

}  // namespace jek
