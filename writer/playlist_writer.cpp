/*
 * Accumulates an extended M3U playlist in the shared plugin state, adding one entry per accepted
 * call.
 */
#include "writer/playlist_writer.h"

#include <string_view>

#include "core/text_ops.h"

namespace jek {
namespace {

constexpr std::string_view kHeader = "#EXTM3U\r\n";
constexpr std::string_view kMarker = "#EXTINF:";
constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

void InSave(PluginState& state, HostString path, HostString title, HostString ext) {
  Assign(&state.SavePath, path);
  Assign(&state.SaveTitle, title);
  Assign(&state.ExtText, ext);
  // The three fields above are overwritten even when the extension is rejected; SaveText and
  // SaveCount stay untouched.
  if (!IsM3uExtension(View(state.ExtText))) return;

  // Must be tested before CountUp, while zero still marks the first entry.
  if (state.SaveCount == 0) AppendBytes(&state.SaveText, kHeader);
  CountUp(state.SaveCount);
  Assign(&state.WorkTitle, state.SaveTitle);

  const std::string_view work_title = View(state.WorkTitle);
  // Other titles get no #EXTINF line, but the path is still appended.
  if (EndsWithSpace(work_title)) {
    const IntegerText duration(state.Duration);
    AppendParts(&state.SaveText, {kMarker, duration.View(), ",", work_title, kLineBreak});
  }
  Append(&state.SaveText, state.SavePath);
}

}  // namespace jek
