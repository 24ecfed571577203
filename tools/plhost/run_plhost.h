/* SPDX-License-Identifier: MIT */
// plhost as a whole: a command line in, an exit status out, every error
// told on standard error in one line. main passes its arguments here; the
// tests drive commands the same way in their own process.
#pragma once

#include <string>
#include <vector>

namespace jek::plhost {

// Runs the command line `args` (after the program name, UTF-8) and returns
// plhost's exit status (commands.h). Throws nothing but what a failed
// report of a failure throws (std::bad_alloc).
int RunPlhost(const std::vector<std::string>& args);

}  // namespace jek::plhost
