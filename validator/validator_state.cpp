// SPDX-License-Identifier: MIT
#include "validator/validator_state.h"

#include <vector>

#include "checker/plugin_file.h"
#include "util/environment.h"
#include "util/text_codes.h"
#include "validator/manager_checks.h"
#include "validator/one_call.h"
#include "validator/plugin_target.h"
#include "validator/report.h"

namespace jek::validator {
namespace {

// The texts listed by the note at unload; the rest are counted.
constexpr std::size_t kHeldTextsListed = 8;

// JEK_VALIDATOR_PLUGIN, or JEK_PL_M3U.real.dll in the validator's folder;
// `named` says which.
std::wstring RealPluginPath(HMODULE self, bool* named) {
  std::wstring path = jek::util::EnvironmentVariable(L"JEK_VALIDATOR_PLUGIN");
  *named = !path.empty();
  if (*named) return path;
  std::vector<wchar_t> own(32768);
  const DWORD length = GetModuleFileNameW(self, own.data(), static_cast<DWORD>(own.size()));
  path.assign(own.data(), length);
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + L"JEK_PL_M3U.real.dll";
}

}  // namespace

ValidatorState& State() noexcept {
  static ValidatorState state;
  return state;
}

bool Load(HMODULE self) noexcept {
  try {
    ValidatorState& state = State();
    // First the log: no line may be due before it is known to take it.
    if (const std::optional<std::string> problem = LogProblem()) {
      Tell("the load is refused because " + *problem);
      return false;
    }
    if (const std::optional<std::string> problem = NotesSettingProblem()) Tell(*problem);
    const Publication publication = CheckPublication("H6", "load");
    for (const Break& broken : publication.breaks) Report(broken);
    if (!publication.usable) return false;  // as the plug-in refuses it
    bool named = false;
    state.real_path = RealPluginPath(self, &named);
    if (const std::optional<std::string> problem = TargetProblem(state.real_path)) {
      Note("the load is refused because the plug-in to check, " +
           util::WideToUtf8(state.real_path) +
           (named ? " (named by JEK_VALIDATOR_PLUGIN)" : " (beside the validator)") +
           ", cannot be used: " + *problem);
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

void EnsureReady(uint32_t caller) noexcept {
  ValidatorState& state = State();
  if (state.ready) return;
  try {
    const std::vector<Break> breaks = ProbeManager(caller);
    for (const Break& broken : breaks) Report(broken);
    if (!breaks.empty()) Stop();
    state.real = LoadLibraryW(state.real_path.c_str());
    if (state.real == nullptr) {
      Note("the plug-in " + util::WideToUtf8(state.real_path) +
           " did not load: " + check::LoadFailureReason(GetLastError()));
      Stop();
    }
    for (std::size_t i = 0; i < host::kExportCount; ++i) {
      state.functions[i] =
          reinterpret_cast<void*>(GetProcAddress(state.real, host::kExportTable[i].name));
      if (state.functions[i] == nullptr) {
        Note("the plug-in " + util::WideToUtf8(state.real_path) + " does not export " +
             host::kExportTable[i].name);
        Stop();
      }
    }
    state.ready = true;
  } catch (...) {
    Note("out of memory before the first call");
    Stop();
  }
}

void Unload() noexcept {
  ValidatorState& state = State();
  if (state.real == nullptr) return;
  try {
    const Publication publication = CheckPublication("H7", "unload");
    if (!publication.usable) {
      for (const Break& broken : publication.breaks) Report(broken);
    }
    FreeLibrary(state.real);
    state.real = nullptr;
    if (CallInProgress()) return;  // a call of another thread still runs: the table is its
    std::size_t count = 0;
    const std::vector<std::string> held = state.handed_out.StillHeld(kHeldTextsListed, &count);
    if (count == 0) return;
    // Read before the plug-in gives up its fields: the system finishes its
    // unload after the validator's, so its fields are among the holders,
    // and a host that gave up all its own may still see texts listed. A
    // hint, then, never a break: it goes to no log.
    std::string text = "at unload " + std::to_string(count) +
                       " text(s) the plug-in handed out still have holders, the host's or the"
                       " plug-in's fields' (which it gives up after this note, [K12]), and a"
                       " text the host still holds stays valid ([S12]):";
    for (const std::string& one : held) text += " " + one;
    if (count > held.size()) text += " and " + std::to_string(count - held.size()) + " more";
    TellWhenAsked(text);
  } catch (...) {
  }
}

}  // namespace jek::validator
