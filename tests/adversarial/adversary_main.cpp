// SPDX-License-Identifier: MIT
// The suites' entry: GoogleTest's flags, then --seed=N, --cases=N, --size=N
// and --every-way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/adversarial/adversary.h"

// Sets the suite options from the command line, then runs the tests. InitGoogleTest comes first
// because it takes its own flags out of argv, which leaves the loop only the rest. An argument
// that the loop does not know ends the run with status 2 before a test starts.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  jek::adversary::SuiteOptions& options = jek::adversary::Options();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--seed=")) {
      // 7 is the length of "--seed=", so "--seed=12" gives 12.
      options.seed = std::stoull(argument.substr(7));
    } else if (argument.starts_with("--cases=")) {
      options.cases = std::stoi(argument.substr(8));
    } else if (argument.starts_with("--size=")) {
      options.size = std::stoi(argument.substr(7));
    } else if (argument == "--every-way") {
      options.every_way = true;
    } else {
      std::fprintf(stderr, "jek_plhost_adversary_tests: unknown argument '%s'\n", argv[i]);
      return 2;
    }
  }
  std::printf("seed %llu, %d cases of up to %d lines%s\n",
              static_cast<unsigned long long>(options.seed), options.cases, options.size,
              options.every_way ? ", every way of misbehaving" : "");
  return RUN_ALL_TESTS();
}
