/* SPDX-License-Identifier: MIT */
// The figures a stress run measured, one line each on standard output, so
// that scripts/stress-long.sh and the docs can quote them.
#pragma once

#include <cstdio>
#include <string>

namespace jek::stress {

// Prints "[ figure ] <line>" and flushes.
inline void Figure(const std::string& line) {
  std::printf("[ figure ] %s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace jek::stress
