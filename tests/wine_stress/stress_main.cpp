// The test program's entry: GoogleTest's flags first, then the stress sizes.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/wine_stress/stress_options.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* error = nullptr;
  if (!jek::stress::ParseStressOptions(argc, argv, &error)) {
    std::fprintf(stderr, "jek_wine_stress_tests: %s\n", error);
    return 2;
  }
  return RUN_ALL_TESTS();
}
