/* SPDX-License-Identifier: MIT */
// The entry of the fuzzers that drive a session over a FuzzInput: the
// plug-in's memory routed to the tracking manager for the one input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_input.h"
#include "tests/support/tracking_memory.h"

namespace jek::fuzz {

// Runs a `Session` (made from a FuzzInput&, with a Run() that aborts on a
// broken rule) over the `size` bytes at `data`; gives 0, as libFuzzer expects.
template <class Session>
int RunSession(const uint8_t* data, std::size_t size) {
  const testing::TrackingScope routed;
  FuzzInput input(data, size);
  Session session(input);
  session.Run();
  return 0;
}

}  // namespace jek::fuzz
