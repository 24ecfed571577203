// SPDX-License-Identifier: MIT
#include "checker/sweep/failure_sweep.h"

namespace jek::check {
namespace {

// Cancels an armed failure when a run ends, however it ends.
class Armed {
 public:
  Armed(const SweptManager& manager, int64_t nth) : manager_(manager) {
    manager_.fail_request(nth);
  }
  // Zero cancels a failure whose request was never reached; left armed, it would hit a later,
  // unrelated one.
  ~Armed() { manager_.fail_request(0); }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;

 private:
  const SweptManager& manager_;
};

}  // namespace

bool CallFailing(const SweptManager& manager, int64_t nth, const std::function<void()>& call) {
  // Judged by whether the counter moved: with nth 5 and a call that makes 3 requests, nothing
  // fails and the result is false.
  const int64_t failed_before = manager.failed_requests();
  {
    const Armed armed(manager, nth);
    call();
  }
  return manager.failed_requests() != failed_before;
}

int64_t SweepRequests(const SweptManager& manager, const SweepSteps& steps) {
  int64_t requests = 0;
  {
    const std::unique_ptr<SweptSession> session = steps.load();
    // Read after the load, so only Run's requests count: from 40 to 52 gives 12 failing runs.
    const int64_t start = manager.requests();
    session->Run();
    requests = manager.requests() - start;
    steps.clean(*session);
  }
  if (!steps.unloaded(0)) return requests;
  for (int64_t n = 1; n <= requests; ++n) {
    {
      const std::unique_ptr<SweptSession> session = steps.load();
      {
        // Armed after the load, so n counts from Run's first request as in the clean run, and
        // cancelled before the failed step makes requests of its own.
        const Armed armed(manager, n);
        session->Run();
      }
      steps.failed(n, requests, *session);
    }
    if (!steps.unloaded(n)) break;
  }
  return requests;
}

}  // namespace jek::check
