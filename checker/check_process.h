/* SPDX-License-Identifier: MIT */
// The interface check as `plhost check` runs it: every check in a child
// process of its own, so that whatever the plug-in does to a process (a
// structured exception no handler takes, a corrupted heap, a call that never
// returns) ends only that child, and becomes that check's FAIL line.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "checker/run_checks.h"
#include "host/windows_api.h"

namespace jek::check {

// The command line (program and arguments, quoted as CreateProcessW takes
// them) that runs the one check `name` through RunCheckAsChild. Called from
// several threads at once.
using ChildCommand = std::function<std::wstring(const std::string& name)>;

// How a run of the checks ended.
enum class RunEnd { kAllPassed, kSomeFailed, kInterrupted };

// Checks `names` (every check when empty, in order) on the plug-in at
// `plugin`, each in a child started with `command` (check_child.h: in a job
// of its own, which is ended with the check) and ended after `limit`, a few
// children at a time: writes one PASS or FAIL line a check to `out`, in the
// checks' order, as each ends, then the summary line. A check's line is the
// one its child gave on its own channel, a PASS only when the child then
// ended with status 0; a child that ends without its line, or is ended at
// the limit, gives a FAIL line saying so, and one that cannot be started an
// ERROR line (no verdict on the plug-in). Every FAIL line names the rule of
// docs/abi.md it found broken ("FAIL host-strings: [K4] ..."). Once the
// event `stop` (null: none) is set, the checks running are ended and no
// other starts; the checks that did not finish are named on one line before
// the summary, and the run ends as kInterrupted. Throws UnknownCheck for a
// name that is no check, PluginFileError when the plug-in cannot be loaded
// at all (before any line is written).
RunEnd RunChecksIsolated(const std::filesystem::path& plugin, const std::vector<std::string>& names,
                         const ChildCommand& command, std::chrono::milliseconds limit, HANDLE stop,
                         std::ostream& out);

// The child's side: runs the check `name` in this process and gives its
// line on the channel the parent made for it (report_channel.h), or, when
// its environment names none, writes it to standard output. A structured
// exception that reaches no handler is
// written as the check's FAIL line (its code and address) and ends the
// process with that code. Returns 0 when the check passed, 1 otherwise.
// Throws UnknownCheck for a name that is no check.
int RunCheckAsChild(const std::string& name, const std::filesystem::path& plugin);

}  // namespace jek::check
