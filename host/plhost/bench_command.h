// plhost bench: the host's reading loop (or with options.write its writing
// loop) timed through the real plug-in, with the blocks it obtains counted.
#pragma once

#include <string>

#include "host/plhost/options.h"

namespace jek::plhost {

// Loads the plug-in at `plugin_path` twice, each time under a manager
// published for that phase: under the process heap for options.repeat timed
// passes over options.operands[0] (after one untimed pass) through
// Plugin::Call, and as many with the exports called directly (the reader's
// only when no line raised); then under a counting manager over the same heap
// for one counted pass. Prints the figures; returns kExitOk, or
// kExitSomeFailed when lines raised. Throws FileError, and what the host
// library throws.
int RunBench(const std::string& plugin_path, const Options& options);

}  // namespace jek::plhost
