#include "tests/reliability/failure_sweep.h"

namespace jek::reliability {

Attempt FailureSweep::Run(const std::function<void()>& call) {
  ++attempts_;
  Attempt attempt;
  const int64_t failed_before = memory_.FailedRequests();
  memory_.FailRequest(attempts_);
  try {
    call();
  } catch (const PluginError& e) {
    attempt.error.emplace(e);
  }
  memory_.FailRequest(0);
  attempt.failure_hit = memory_.FailedRequests() != failed_before;
  if (!attempt.failure_hit) complete_ = true;
  return attempt;
}

std::string FailureSweep::NextAttemptTrace(std::string_view label) const {
  return std::string(label) + ", request " + std::to_string(attempts_ + 1) + " failing";
}

}  // namespace jek::reliability
