/* SPDX-License-Identifier: MIT */
// What the tests under Wine share: where the plug-in lies, and a fixture that
// loads it under the tracking manager and checks at the end that every block
// went back exactly once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_text.h"
#include "host/plugin.h"
#include "host/plugin_error.h"
#include "host/published_manager.h"
#include "tests/support/tracking_functions.h"
#include "tests/support/tracking_memory.h"

namespace jek::wine_test {

// JEK_PL_M3U.dll next to the test program.
std::string PluginPath();

// The bytes of a view as a std::string.
inline std::string Str(std::string_view bytes) { return std::string(bytes); }

// Runs `call` and returns the plug-in error it raised; fails the test (and
// returns an empty error) when it raised nothing.
template <class F>
host::RaisedError ErrorOf(F&& call) {
  try {
    call();
  } catch (const host::PluginException& error) {
    return error.Error();
  }
  ADD_FAILURE() << "the call raised no error";
  return {};
}

// The tracking manager published, the plug-in loaded under it. TearDown
// unloads, withdraws and expects the live blocks back where they were and no
// refused free (unless a test said how many it caused).
class CountingPluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static testing::TrackingMemory& memory() { return testing::TrackingMemory::Instance(); }
  static const host::MemoryFunctions& functions() { return testing::TrackingFunctions(); }
  const host::Plugin& plugin() const { return *plugin_; }
  void Unload() { plugin_.reset(); }

  // A record with RefCount 1 that only the test holds, or a null variable.
  static host::HostText Text(std::string_view bytes) { return host::HostText(functions(), bytes); }
  static host::HostText Var() { return host::HostText(functions()); }

  // JEK_PL_In with the playlist extension ".m3u" held by the fixture.
  void In(char* line, uint32_t strip_ext = 1, uint32_t use_ext_inf = 1) const;
  // The three outputs of the reader.
  std::string OutPath() const;
  std::string OutTitle() const;
  int32_t Time() const { return plugin().Call(&host::PluginExports::Time); }

  host::HostText ext_{functions()};
  int64_t expected_refused_frees_ = 0;

 private:
  int64_t live_at_start_ = 0;
  std::shared_ptr<const host::PublishedManager> manager_;
  std::optional<host::Plugin> plugin_;
};

}  // namespace jek::wine_test
