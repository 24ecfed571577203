// SPDX-License-Identifier: MIT
#include "tests/wine_stress/plugin_session.h"

#include <cstring>
#include <utility>

#include "host/plugin_error.h"
#include "tests/support/tracking_functions.h"
#include "tests/wine_stress/child_process.h"
#include "tests/wine_stress/stress_options.h"

namespace jek::stress {

// Puts one loaded plug-in behind small call helpers and gives tests the means to judge it. A
// session loads the plug-in under a manager publication shared by the whole process, so the texts
// made here come from the same tracking manager whose counters the balance check reads. Calls that
// may raise go through Attempt, which turns the error into a comparable value. Take a balance
// before creating sessions and texts, and check it after they are gone.
testing::TrackingMemory& Memory() noexcept { return testing::TrackingMemory::Instance(); }

const std::shared_ptr<const host::PublishedManager>& Publication() {
  // The static is initialised by the first call. If Publish throws, it stays uninitialised and the
  // next call tries again.
  static const std::shared_ptr<const host::PublishedManager> publication =
      host::PublishedManager::Publish(testing::TrackingFunctions());
  return publication;
}

std::string PluginPath() {
  return WindowsPath(Options().plugin.empty() ? JEK_PLUGIN_DLL : Options().plugin);
}

host::HostText Text(std::string_view bytes) {
  return host::HostText(testing::TrackingFunctions(), bytes);
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  if (!outcome.raised) return out << "returned";
  return out << "raised " << outcome.class_name << " '" << outcome.message << "'";
}

Outcome Returned() { return {}; }
Outcome Raised(std::string class_name, std::string message) {
  return {true, std::move(class_name), std::move(message)};
}
Outcome OutOfMemory() { return Raised("EOutOfMemory", "Out of memory"); }
Outcome InvalidPointer() { return Raised("EInvalidPointer", "Invalid pointer operation"); }

Outcome Attempt(const std::function<void()>& call) {
  try {
    call();
    return Returned();
  } catch (const host::PluginException& error) {
    return Raised(error.ClassName(), error.Message());
  }
}

::testing::AssertionResult IsValidRecord(const char* value) {
  // Null is how an empty text is represented, which is why a non-null record of Length 0 fails
  // below.
  if (value == nullptr) return ::testing::AssertionSuccess();
  const void* block = host::BlockOf(value);
  const int32_t length = static_cast<int32_t>(host::TextOf(value).size());
  const int32_t refs = host::RefCountOf(value);
  const int32_t block_size = Memory().BlockSize(block);
  if (block_size == 0) return ::testing::AssertionFailure() << "not a live block of the manager";
  if (length < 1) return ::testing::AssertionFailure() << "Length " << length;
  // For example, ".m3u" has Length 4 and needs a block of at least 13 bytes.
  if (block_size < length + 9) {
    return ::testing::AssertionFailure()
           << "block of " << block_size << " bytes for Length " << length;
  }
  if (refs < 1) return ::testing::AssertionFailure() << "RefCount " << refs;
  if (value[length] != 0) return ::testing::AssertionFailure() << "no terminator";
  return ::testing::AssertionSuccess();
}

// Members are destroyed in reverse order, so the kept texts and the extension give up their
// references before the plug-in unloads.
Session::Session() : plugin_(PluginPath(), Publication()), ext_(Text(".m3u")) {}

char* Session::Keep(std::string_view bytes) {
  kept_.push_back(Text(bytes));
  // Returns the record's pointer, not the address of the vector element, so pointers from earlier
  // calls survive growth of kept_.
  return kept_.back().Get();
}

void Session::In(char* line, uint32_t strip_ext, uint32_t use_ext_inf) const {
  plugin_.Call(&host::PluginExports::In, 0, line, ext_.Get(), strip_ext, use_ext_inf);
}

void Session::InSave(char* path, char* title) const {
  plugin_.Call(&host::PluginExports::InSave, 0, path, title, ext_.Get());
}

void Session::PlayLitsInfo(int32_t duration) const {
  plugin_.Call(&host::PluginExports::PlayLitsInfo, 0, duration, 0, 0, nullptr);
}

void Session::Clear() const { plugin_.Call(&host::PluginExports::Clear, 0); }

int32_t Session::Time() const { return plugin_.Call(&host::PluginExports::Time); }

Observed Session::Observe() const {
  Observed seen;
  const auto fetch = [&](void (__stdcall * host::PluginExports::*member)(char**),
                         std::string* bytes, const char** record) {
    // This variable's reference ends with the lambda. The stored record pointer is therefore for
    // comparing identity; reading through it needs another holder.
    host::HostText var(testing::TrackingFunctions());
    plugin_.Call(member, var.Var());
    EXPECT_TRUE(IsValidRecord(var.Get()));
    *bytes = std::string(var.View());
    *record = var.Get();
  };
  fetch(&host::PluginExports::Out_1, &seen.path, &seen.path_record);
  fetch(&host::PluginExports::Out_2, &seen.title, &seen.title_record);
  fetch(&host::PluginExports::OutSave, &seen.save, &seen.save_record);
  seen.duration = Time();
  return seen;
}

BlockBalance::BlockBalance() noexcept
    : live_(Memory().LiveBlocks()), refused_(Memory().RogueFrees()) {}

void BlockBalance::Expect(int64_t refused) const {
  EXPECT_EQ(Memory().LiveBlocks(), live_) << "blocks left alive (or freed too often)";
  // The manager's count runs on across tests, so the difference is compared: 3 at the start and 4
  // now satisfies Expect(1).
  EXPECT_EQ(Memory().RogueFrees() - refused_, refused) << "frees the manager refused";
}

}  // namespace jek::stress
