/* SPDX-License-Identifier: MIT */
// A fixture that routes the plug-in's memory to the tracking manager and, at
// the end of each test, gives up the state's texts and checks that every block
// the test obtained was freed exactly once and no foreign block was freed.
#pragma once

#include <gtest/gtest.h>

#include "core/plugin_state.h"
#include "tests/support/tracking_memory.h"

namespace jek::testing {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { live_at_start_ = memory().LiveBlocks(); }
  void TearDown() override {
    ReleaseStateTexts(state);
    EXPECT_EQ(memory().LiveBlocks(), live_at_start_) << "blocks left alive";
    EXPECT_EQ(memory().RogueFrees(), 0) << "frees of blocks the manager never gave";
  }
  TrackingMemory& memory() { return scope_.memory(); }

  TrackingScope scope_;
  PluginState state;

 private:
  int64_t live_at_start_ = 0;
};

}  // namespace jek::testing
