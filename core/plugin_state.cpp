/*
 * Keeps one PluginState for the whole process, copies its result texts out to the caller and
 * releases them. Fetching leaves the stored text in place, so the same result can be read again
 * until Clear drops it.
 */
#include "core/plugin_state.h"

#include <exception>

namespace jek {
namespace {

PluginState the_state;

void Fetch(HostString field, HostString* out) {
  Release(out);
  Assign(out, field);
}

}  // namespace

PluginState& TheState() noexcept { return the_state; }

void ReleaseStateTexts(PluginState& state) {
  HostString* fields[] = {&state.LineText,  &state.OutPath, &state.OutTitle, &state.SaveText,
                          &state.WorkTitle, &state.ExtText, &state.SavePath, &state.SaveTitle};
  state.SaveCapacity = 0;
  std::exception_ptr first_error;
  // A throwing Release must not leave later fields held, so the loop finishes before the first
  // error is rethrown.
  for (HostString* field : fields) {
    try {
      Release(field);
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  if (first_error) std::rethrow_exception(first_error);
}

// LineText, ExtText, WorkTitle, SavePath and SaveTitle survive this call.
void Clear(PluginState& state) {
  Release(&state.OutPath);
  Release(&state.OutTitle);
  state.SaveCapacity = 0;
  Release(&state.SaveText);
  state.Duration = -1;
}

void Out_1(PluginState& state, HostString* out) { Fetch(state.OutPath, out); }
void Out_2(PluginState& state, HostString* out) { Fetch(state.OutTitle, out); }
void OutSave(PluginState& state, HostString* out) { Fetch(state.SaveText, out); }

}  // namespace jek
