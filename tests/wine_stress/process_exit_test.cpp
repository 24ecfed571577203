// SPDX-License-Identifier: MIT
// A host process that ends with the plug-in still loaded and texts held on
// both sides, run again and again as a child process: every run must reach
// its end and exit with status 0, and the plug-in must never call the host's
// manager once the host has withdrawn it (the child then exits with 3).
#include <gtest/gtest.h>

#include <string>

#include "tests/wine_stress/child_process.h"
#include "tests/wine_stress/plugin_session.h"
#include "tests/wine_stress/stress_options.h"

namespace jek::stress {
namespace {

std::string ExitHostPath() { return WindowsPath(JEK_EXIT_HOST_EXE); }

TEST(ProcessExit, WithThePluginLoadedAndTextsHeldOnBothSides) {
  for (const char* mode : {"return", "exit-process"}) {
    int64_t clean = 0;
    for (int64_t run = 0; run < Options().exit_runs; ++run) {
      const ChildResult result = RunChild(ExitHostPath(), {PluginPath(), mode});
      EXPECT_EQ(result.exit_code, 0u) << mode << ", run " << run << ": " << result.err;
      EXPECT_EQ(result.out, "holding\r\n") << mode << ", run " << run;
      if (result.exit_code != 0) break;
      ++clean;
    }
    EXPECT_EQ(clean, Options().exit_runs) << mode;
    ::testing::Test::RecordProperty(std::string("clean exits, ") + mode, std::to_string(clean));
  }
}

}  // namespace
}  // namespace jek::stress
