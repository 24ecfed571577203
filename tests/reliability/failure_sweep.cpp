// SPDX-License-Identifier: MIT
#include "tests/reliability/failure_sweep.h"

#include "checker/sweep/failure_sweep.h"

namespace jek::reliability {

// Each run raises the attempt count and plans that request to fail, so the trace label and the
// number of failed requests both follow from one counter.
Attempt FailureSweep::Run(const std::function<void()>& call) {
  ++attempts_;
  Attempt attempt;
  const check::SweptManager manager{[this] { return memory_.Requests(); },
                                    [this](int64_t nth) { memory_.FailRequest(nth); },
                                    [this] { return memory_.FailedRequests(); }};
  attempt.failure_hit = check::CallFailing(manager, attempts_, [&] {
    // Only a PluginError becomes part of the outcome; any other exception leaves the lambda.
    try {
      call();
    } catch (const PluginError& e) {
      attempt.error.emplace(e);
    }
  });
  // With 3 requests, the 4th attempt completes the sweep.
  if (!attempt.failure_hit) complete_ = true;
  return attempt;
}

std::string FailureSweep::NextAttemptTrace(std::string_view label) const {
  return std::string(label) + ", request " + std::to_string(attempts_ + 1) + " failing";
}

}  // namespace jek::reliability
