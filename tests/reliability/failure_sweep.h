/* SPDX-License-Identifier: MIT */
// Fails the block requests of one operation in turn: the first attempt makes
// the operation's 1st request fail, the next attempt its 2nd, and so on, until
// an attempt asks for fewer blocks than the number it was to fail. That last
// attempt is the operation's complete run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "tests/support/tracking_memory.h"

namespace jek::reliability {

// What one attempt did.
struct Attempt {
  bool failure_hit = false;          // the planned request was made and failed
  std::optional<PluginError> error;  // what the call raised, if anything

  // The failed request was made good by another (a growing append asks for
  // the exact size after a larger one fails): the call raised nothing, and
  // its outcome must be that of a run without a failure.
  bool Recovered() const noexcept { return failure_hit && !error; }
};

class FailureSweep {
 public:
  // Attempts beyond this many mean that the operation never completes.
  static constexpr int64_t kMostAttempts = 1000;

  // Sweeps through the requests made of `memory`, which must be routed.
  explicit FailureSweep(testing::TrackingMemory& memory) noexcept : memory_(memory) {}

  // Whether another attempt is due: true until one has run without its
  // failure being hit, or kMostAttempts were made.
  bool Due() const noexcept { return !complete_ && attempts_ < kMostAttempts; }

  // Runs `call` with the next request in turn planned to fail. The failure is
  // cancelled when `call` returns or raises, so setting up and checking the
  // result around it may allocate freely.
  Attempt Run(const std::function<void()>& call);

  // "`label`, request N failing", N being the request the next attempt is to
  // fail, for tracing that attempt in a test.
  std::string NextAttemptTrace(std::string_view label) const;
  // The number of requests that were failed in turn (attempts that hit).
  int64_t RequestsFailed() const noexcept { return complete_ ? attempts_ - 1 : attempts_; }
  // Whether an attempt ran through without its failure being hit.
  bool Complete() const noexcept { return complete_; }

 private:
  testing::TrackingMemory& memory_;
  int64_t attempts_ = 0;
  bool complete_ = false;
};

}  // namespace jek::reliability
