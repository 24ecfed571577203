// SPDX-License-Identifier: MIT
#include "boundary/library_lifecycle.h"

#include "boundary/code_page_services.h"
#include "boundary/error_objects.h"
#include "boundary/shared_manager.h"
#include "boundary/windows_api.h"
#include "core/plugin_state.h"

namespace jek::boundary {
namespace {

// Which load steps have run and are still to be undone.
bool prepared = false;
bool joined = false;

void ShowFailure(const char* caption, const char* text) noexcept {
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void UndoPrepare() noexcept {
  FreeMemoryErrors();
  RemoveCodePageServices();
  prepared = false;
}

}  // namespace

bool LoadLibrarySteps() noexcept {
  InstallCodePageServices();
  try {
    PrepareMemoryErrors();
  } catch (...) {
    UndoPrepare();
    ShowFailure("JEK_PL_M3U", "The playlist plug-in could not be set up: out of memory.");
    return false;
  }
  prepared = true;

  const JoinOutcome outcome = JoinSharedManager();
  if (outcome != JoinOutcome::Joined) {
    ShowFailure(kSharedManagerCaption, JoinFailureText(outcome));
    UndoPrepare();
    return false;
  }
  joined = true;
  return true;
}

void UnloadLibrarySteps() noexcept {
  if (joined) {
    // A host that withdrew its manager before unloading the plug-in took the
    // records with it; giving them up would call into a manager that is gone.
    if (JoinedManagerStillPublished()) {
      try {
        ReleaseStateTexts(TheState());
      } catch (...) {
        // A refused free cannot be reported from the entry point; the rest
        // of the texts have been given up all the same.
      }
    }
    LeaveSharedManager();
    joined = false;
  }
  if (prepared) UndoPrepare();
}

}  // namespace jek::boundary
