// SPDX-License-Identifier: MIT
// The identity texts through the exports, and the version resource as
// Windows' version API reads it from the DLL file: the interface check that
// `plhost check` runs.
#include <string>
#include <vector>

#include "checker/run_checks.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

using Differences = std::vector<std::string>;

TEST(IdentityCheck, TheExportsAnswerTheirTexts) {
  EXPECT_EQ(check::RunCheck("identity-texts", PluginPath()), Differences{});
}

TEST(IdentityCheck, TheVersionResourceHoldsItsFixedPartAndEveryEntryInOrder) {
  EXPECT_EQ(check::RunCheck("version-resource", PluginPath()), Differences{});
}

}  // namespace
}  // namespace jek::wine_test
