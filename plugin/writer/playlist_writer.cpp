// SPDX-License-Identifier: MIT
#include "writer/playlist_writer.h"

#include <initializer_list>
#include <string_view>

#include "core/text_ops.h"

namespace jek {
namespace {

constexpr std::string_view kHeader = "#EXTM3U\r\n";
constexpr std::string_view kMarker = "#EXTINF:";
constexpr std::string_view kLineBreak = "\r\n";

// SaveText := SaveText + parts, in a block that grows geometrically so that a
// manager which moves every resized block still costs linear time in all.
void AppendToSave(PluginState& state, std::initializer_list<std::string_view> parts) {
  AppendPartsGrowing(&state.SaveText, state.SaveCapacity, parts);
}

// SaveText := SaveText + record. An empty SaveText takes the record itself
// (a new reference, no copy), whose block size is then not ours to know.
void AppendRecordToSave(PluginState& state, HostString record) {
  if (!record) return;
  if (!state.SaveText) {
    Assign(&state.SaveText, record);
    state.SaveCapacity = 0;
    return;
  }
  AppendToSave(state, {View(record)});
}

}  // namespace

void AppendEntry(PluginState& state, HostString path, HostString title, HostString ext) {
  Assign(&state.SavePath, path);
  Assign(&state.SaveTitle, title);
  if (!StoreExtension(state, ext)) return;

  if (state.SaveCount == 0) AppendToSave(state, {kHeader});
  CountUp(state.SaveCount);
  state.WorkCapacity = 0;  // WorkTitle is no longer the reader's record
  Assign(&state.WorkTitle, state.SaveTitle);

  const std::string_view work_title = View(state.WorkTitle);
  if (!EndsWithSpace(work_title)) {
    AppendRecordToSave(state, state.SavePath);
    return;
  }
  // The info line and the path in one append: the same text as one after the other.
  const IntegerText duration(state.Duration);
  AppendToSave(state,
               {kMarker, duration.View(), ",", work_title, kLineBreak, View(state.SavePath)});
}

}  // namespace jek
