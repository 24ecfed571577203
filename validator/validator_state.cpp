// SPDX-License-Identifier: MIT
#include "validator/validator_state.h"

#include <vector>

#include "util/environment.h"
#include "validator/manager_checks.h"
#include "validator/one_call.h"
#include "validator/report.h"

namespace jek::validator {
namespace {

// The texts listed by the note at unload; the rest are counted.
constexpr std::size_t kHeldTextsListed = 8;

// JEK_VALIDATOR_PLUGIN, or JEK_PL_M3U.real.dll in the validator's folder.
std::wstring RealPluginPath(HMODULE self) {
  std::wstring path = jek::util::EnvironmentVariable(L"JEK_VALIDATOR_PLUGIN");
  if (!path.empty()) return path;
  std::vector<wchar_t> own(32768);
  const DWORD length = GetModuleFileNameW(self, own.data(), static_cast<DWORD>(own.size()));
  path.assign(own.data(), length);
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + L"JEK_PL_M3U.real.dll";
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

}  // namespace

ValidatorState& State() noexcept {
  static ValidatorState state;
  return state;
}

bool Load(HMODULE self) noexcept {
  try {
    ValidatorState& state = State();
    const Publication publication = CheckPublication("H6", "load");
    for (const Break& broken : publication.breaks) Report(broken);
    if (!publication.usable) return false;  // as the plug-in refuses it
    state.real_path = RealPluginPath(self);
    if (GetFileAttributesW(state.real_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      Note("the plug-in to check, " + Narrow(state.real_path) +
           ", is not there (JEK_VALIDATOR_PLUGIN names another); the load is refused");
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
      Note("the plug-in " + Narrow(state.real_path) + " did not load (error " +
           std::to_string(GetLastError()) + ")");
      Stop();
    }
    for (std::size_t i = 0; i < host::kExportCount; ++i) {
      state.functions[i] =
          reinterpret_cast<void*>(GetProcAddress(state.real, host::kExportTable[i].name));
      if (state.functions[i] == nullptr) {
        Note("the plug-in " + Narrow(state.real_path) + " does not export " +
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
    // unload after the validator's, so its fields are among the holders.
    std::string text = "at unload " + std::to_string(count) +
                       " text(s) the plug-in handed out are still held, by the host or by"
                       " the plug-in's fields, and stay valid ([S12]):";
    for (const std::string& one : held) text += " " + one;
    if (count > held.size()) text += " and " + std::to_string(count - held.size()) + " more";
    NoteWhenAsked(text);
  } catch (...) {
  }
}

}  // namespace jek::validator
