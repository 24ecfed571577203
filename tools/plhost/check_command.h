/* SPDX-License-Identifier: MIT */
// plhost check: the interface check on a plug-in file.
#pragma once

#include <string>

#include "tools/plhost/command_line.h"

namespace jek::plhost {

// Lists the checks, or runs them on the plug-in at `plugin_path` (UTF-8):
// each in a process of its own (plhost started again with --in-process and
// one name) with the time limit of `options`, or, when asked, here. The exit
// status: kExitOk when every check passed, kExitSomeFailed otherwise.
// Throws UsageError and what the checker throws.
int RunCheck(const CheckOptions& options, const std::string& plugin_path);

}  // namespace jek::plhost
