/* SPDX-License-Identifier: MIT */
// A check's process as plhost check starts and ends it: in a job object of
// its own, so that the processes the plug-in starts are ended with it, at
// the time limit, at Ctrl-C, or when the check is done; its line on a
// ReportChannel; its standard output and error (the plug-in's, Windows') in
// a temporary file, never in its line. Nothing here waits for a process
// other than the check's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/windows_api.h"

namespace jek::check {

struct ChildOutcome {
  uint32_t start_error = 0;  // why the child could not be started; 0 when it ran
  bool timed_out = false;    // ended at the limit
  bool interrupted = false;  // ended because `stop` was set
  uint32_t exit_code = 0;
  std::optional<std::string> report;  // the line it gave on its channel
  std::string last_output;  // the last line its processes wrote to standard output or error
};

// Runs `command` (a command line as CreateProcessW takes it) as a check's
// process and ends its job when the process ends, after `limit`, or once
// the event `stop` (null: none) is set, whichever comes first. Called from
// several threads at once. Never throws but std::bad_alloc.
ChildOutcome RunChild(std::wstring command, std::chrono::milliseconds limit, HANDLE stop);

}  // namespace jek::check
