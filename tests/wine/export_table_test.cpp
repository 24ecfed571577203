// SPDX-License-Identifier: MIT
// The plug-in's export table and calling convention, through the interface
// check that `plhost check` runs; and the host stub's own stack check.
#include <string>
#include <vector>

#include "checker/run_checks.h"
#include "host/stdcall_call.h"
#include "host/windows_api.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using Differences = std::vector<std::string>;

TEST(ExportTableCheck, TheFourteenNamesUndecoratedWithTheirOrdinalsAndNothingElse) {
  EXPECT_EQ(check::RunCheck("export-table", PluginPath()), Differences{});
}

TEST(ExportTableCheck, TheHeaderDeclaresWindowsSix) {
  EXPECT_EQ(check::RunCheck("windows-version", PluginPath()), Differences{});
}

TEST(ExportTableCheck, EveryExportRemovesExactlyItsArgumentsAndKeepsCalleeSavedRegisters) {
  EXPECT_EQ(check::RunCheck("calling-convention", PluginPath()), Differences{});
}

using ExportTableTest = CountingPluginTest;

TEST_F(ExportTableTest, TheStackCheckSeesAWrongArgumentCount) {
  const auto* const clear =
      reinterpret_cast<const void*>(GetProcAddress(plugin().Module(), "JEK_PL_Clear"));
  const uint32_t args[2] = {0, 0};
  // Pushing two slots where the function removes one leaves four bytes.
  EXPECT_EQ(host::CallStdcall(clear, args, 2).stack_left, 4);
}

}  // namespace
}  // namespace jek::wine_test
