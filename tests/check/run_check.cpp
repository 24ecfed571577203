// SPDX-License-Identifier: MIT
// Runs the interface check on the plug-in named on the command line and exits
// with its status: what `plhost check --plugin PATH` does, for the tests.
#include <filesystem>
#include <iostream>

#include "checker/run_checks.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: run_check PLUGIN\n";
    return 2;
  }
  return jek::check::RunChecks(std::filesystem::absolute(argv[1]), std::cout);
}
