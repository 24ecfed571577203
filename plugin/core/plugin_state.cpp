// SPDX-License-Identifier: MIT
#include "core/plugin_state.h"

#include "core/text_ops.h"

namespace jek {
namespace {

PluginState the_state;

void Fetch(HostString field, HostString* out) {
  // The variable holds the field's record already (or both are empty): giving
  // up its reference and taking a new one would change nothing.
  if (*out == field) return;
  Release(out);
  // The variable is empty now, and a field never holds a constant: Assign
  // would take a reference and store it, and no more. A field that is its
  // record's only holder (a title the reader made) is counted without a bus
  // lock.
  RetainHeld(field);
  out->chars = field.chars;
}

}  // namespace

PluginState& TheState() noexcept { return the_state; }

void ReleaseStateTexts(PluginState& state) {
  HostString* fields[] = {&state.LineText,  &state.OutPath, &state.OutTitle, &state.SaveText,
                          &state.WorkTitle, &state.ExtText, &state.SavePath, &state.SaveTitle};
  state.SaveCapacity = 0;
  state.WorkCapacity = 0;
  state.ExtTested = {};
  ReleaseEvery(fields);
}

bool StoreExtension(PluginState& state, HostString ext) {
  // ExtText holds the tested record already: storing it again changes nothing.
  if (ExtensionStored(state, ext)) return state.ExtIsM3u;
  // Cleared first, so that ExtTested never names a record that Assign may
  // have given up when it throws.
  state.ExtTested = {};
  Assign(&state.ExtText, ext);
  state.ExtIsM3u = IsM3uExtension(View(state.ExtText));
  state.ExtTested = state.ExtText;
  return state.ExtIsM3u;
}

void ClearOutputs(PluginState& state) {
  Release(&state.OutPath);
  Release(&state.OutTitle);
  state.SaveCapacity = 0;
  Release(&state.SaveText);
  state.Duration = -1;
}

void FetchPath(PluginState& state, HostString* out) { Fetch(state.OutPath, out); }
void FetchTitle(PluginState& state, HostString* out) { Fetch(state.OutTitle, out); }
void FetchPlaylistText(PluginState& state, HostString* out) { Fetch(state.SaveText, out); }

}  // namespace jek
