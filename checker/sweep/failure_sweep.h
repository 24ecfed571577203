/* SPDX-License-Identifier: MIT */
// The failure sweep: a host session run once with memory, counting the
// memory requests it makes, then once for each of those requests, on a
// freshly loaded plug-in each time, with that one request failed. The
// check's failed-requests and the stress tests' session sweep run it, each
// with its own session, sizes and expectations; its one step, a call made
// with one request failed, is also the step of the stress tests' sweep over
// single calls and of the native reliability tests' sweep.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace jek::check {

// The manager the plug-in runs on, as far as a sweep needs it.
struct SweptManager {
  std::function<int64_t()> requests;              // obtain and resize requests so far
  std::function<void(int64_t nth)> fail_request;  // the nth request from now fails; 0 cancels
  std::function<int64_t()> failed_requests = {};  // requests answered with null so far
};

// Makes `call` with its nth memory request from now failing, the failure
// cancelled however `call` ends; gives whether that request was made (and
// failed). Needs manager.failed_requests. Throws what `call` throws.
bool CallFailing(const SweptManager& manager, int64_t nth, const std::function<void()>& call);

// A loaded plug-in with the host's records of a session; Run makes the
// session's calls and keeps what they did.
class SweptSession {
 public:
  virtual ~SweptSession() = default;
  virtual void Run() = 0;
};

// What the sweep asks of its caller.
struct SweepSteps {
  // A session on a freshly loaded plug-in, its records made.
  std::function<std::unique_ptr<SweptSession>()> load;
  // After the run with memory, the plug-in still loaded.
  std::function<void(SweptSession&)> clean;
  // After the run with request n of `requests` failed, the plug-in still loaded.
  std::function<void(int64_t n, int64_t requests, SweptSession&)> failed;
  // After that session was unloaded (n is 0 after the run with memory);
  // false ends the sweep.
  std::function<bool(int64_t n)> unloaded;
};

// Runs the session with memory, then once for each request it made with
// that request failed; gives the number of requests of the clean run.
// Throws what the steps throw (an armed failure cancelled first).
int64_t SweepRequests(const SweptManager& manager, const SweepSteps& steps);

}  // namespace jek::check
