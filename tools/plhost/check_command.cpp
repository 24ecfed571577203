// SPDX-License-Identifier: MIT
#include "tools/plhost/check_command.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "checker/check_process.h"
#include "checker/run_checks.h"
#include "tools/plhost/buffered_output.h"
#include "tools/plhost/commands.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/control_event.h"
#include "tools/plhost/interruption.h"
#include "tools/plhost/output_stream.h"
#include "tools/plhost/plugin_path.h"
#include "util/long_path.h"
#include "util/module_file.h"
#include "util/quoting.h"
#include "util/text_codes.h"

namespace jek::plhost {

int RunCheck(const CheckOptions& options, const std::string& plugin_path) {
  if (options.list) {
    // The named checks only, when names are given (the command line has
    // refused any that is no check).
    const std::vector<std::string>& names = options.names;
    for (const check::CheckInfo& info : check::CheckList()) {
      if (!names.empty() && std::find(names.begin(), names.end(), info.name) == names.end()) {
        continue;
      }
      WriteOut(info.name + std::string(20 - std::min<std::size_t>(info.name.size(), 19), ' ') +
               info.description + "\n");
    }
    return kExitOk;
  }
  // The full path as Windows makes it, as the plug-in is loaded elsewhere
  // (a UNC or "\\?\" name kept as one).
  const std::filesystem::path plugin = util::FullPath(util::Utf8ToWide(plugin_path));
  // A name no plug-in can have (a device's, one too long) is told before
  // the checker looks for the file; the checker tells every other reason.
  if (const auto problem = PluginNameProblem(plugin_path)) {
    // (As given: the full path of a device's name is the device, "\\.\aux".)
    throw PluginLoadError("cannot load the plug-in " + util::Quoted(plugin_path) + ": " + *problem);
  }
  int status = 0;
  if (options.in_process && options.names.size() == 1) {
    status = check::RunCheckAsChild(options.names.front(), plugin);
    std::cout.flush();
    return status == 0 ? kExitOk : kExitSomeFailed;
  }
  // The report goes through standard output's checked writes.
  OutputStreamBuffer buffer(StandardOutput());
  std::ostream report(&buffer);
  bool interrupted = false;
  if (options.in_process) {
    if (!options.names.empty()) throw UsageError("--in-process takes one check or none");
    status = check::RunChecks(plugin, report);
  } else {
    const std::wstring self = util::ModuleFileName(nullptr);
    const auto command = [&](const std::string& name) {
      return L"\"" + self + L"\" --plugin \"" + plugin.wstring() + L"\" check --in-process " +
             util::Utf8ToWide(name);
    };
    // Ctrl-C and Ctrl-Break end the checks' processes; the report then
    // names the checks that did not finish and ends with its summary.
    const ControlEvent interruption;
    const check::RunEnd end = check::RunChecksIsolated(
        plugin, options.names, command, std::chrono::seconds(options.time_limit_seconds),
        interruption.get(), report);
    interrupted = end == check::RunEnd::kInterrupted;
    status = end == check::RunEnd::kAllPassed ? 0 : 1;
  }
  report.flush();
  buffer.RethrowFailure();
  if (interrupted) throw Interrupted();
  return status == 0 ? kExitOk : kExitSomeFailed;
}

}  // namespace jek::plhost
