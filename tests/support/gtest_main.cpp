// SPDX-License-Identifier: MIT
// The entry of the GoogleTest programs: GoogleTest's own, and on Windows a
// wait before the process ends until every thread of it has started (see
// tests/support/thread_starts.h).
#include <gtest/gtest.h>

#include "tests/support/thread_starts.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return jek::testing::SettledExitStatus(RUN_ALL_TESTS());
}
