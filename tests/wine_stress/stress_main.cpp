// SPDX-License-Identifier: MIT
// The test program's entry: GoogleTest's flags first, then the stress sizes;
// it ends once every thread of the process has started (thread_starts.h).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/thread_starts.h"
#include "tests/wine_stress/stress_options.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* error = nullptr;
  if (!jek::stress::ParseStressOptions(argc, argv, &error)) {
    std::fprintf(stderr, "jek_wine_stress_tests: %s\n", error);
    return 2;
  }
  return jek::testing::SettledExitStatus(RUN_ALL_TESTS());
}
