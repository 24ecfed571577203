// The suites' entry: GoogleTest's flags, then --seed=N and --cases=N.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/adversarial/adversary.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  jek::adversary::SuiteOptions& options = jek::adversary::Options();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--seed=")) {
      options.seed = std::stoull(argument.substr(7));
    } else if (argument.starts_with("--cases=")) {
      options.cases = std::stoi(argument.substr(8));
    } else {
      std::fprintf(stderr, "jek_plhost_adversary_tests: unknown argument '%s'\n", argv[i]);
      return 2;
    }
  }
  std::printf("seed %llu, %d cases (--seed=N --cases=N repeat a run)\n",
              static_cast<unsigned long long>(options.seed), options.cases);
  return RUN_ALL_TESTS();
}
