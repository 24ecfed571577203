/* SPDX-License-Identifier: MIT */
// The interface check of a playlist plug-in: proves on the Windows it runs
// on that a DLL keeps the interface hosts rely on. Everything here runs the
// checks in the calling process; check_process.h runs each in a child of its
// own, which no fault of the plug-in can take down.
#pragma once

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace jek::check {

// A check's name and a line on what it proves.
struct CheckInfo {
  std::string name;
  std::string description;
  bool loads_plugin = true;   // false for the checks that only read the file
  bool long_running = false;  // takes several times as long as most checks
};

// A check was asked for by a name that is none of CheckNames().
class UnknownCheck : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The checks, in the order they run.
std::vector<CheckInfo> CheckList();
// Their names, in the same order.
std::vector<std::string> CheckNames();

// Publishes the check's own memory manager, runs every check on the plug-in
// at `plugin` and writes one line per check to `out` ("PASS name" or
// "FAIL name: what differed"), then a summary line. Returns 0 when every
// check passed, 1 otherwise (also when the manager could not be published:
// the process must not have published one of its own). Never throws.
int RunChecks(const std::filesystem::path& plugin, std::ostream& out);

// Runs the one check called `name` on the plug-in at `plugin`, with the
// check's manager published for the call; gives what differed, empty when it
// passed. Throws UnknownCheck for a name not in CheckNames(), and
// host::PublishError when a manager is published already.
std::vector<std::string> RunCheck(std::string_view name, const std::filesystem::path& plugin);

// The report line of a check: "PASS name", or "FAIL name: " and the first
// few of `failures`, joined by "; ".
std::string CheckLine(std::string_view name, const std::vector<std::string>& failures);

// The line after the checks' lines, "P of N checks passed on 'FILE' in S s
// (plhost VERSION, Windows 10.0.19045)": the file's full name in UTF-8,
// and who ran the checks where (check_runner.h).
std::string SummaryLine(std::size_t passed, std::size_t count, const std::filesystem::path& plugin,
                        double seconds);

}  // namespace jek::check
