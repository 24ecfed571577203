// `plhost adapt IN OUT`: a playlist that the plug-in reads, written through
// its own writer, from one that another player wrote (adapt.h says how each
// line is rewritten).
#pragma once

#include "host/plhost/command_line.h"
#include "host/plugin.h"

namespace jek::plhost {

// Reads files[0] (UTF-8 or UTF-16 with a byte order mark, UTF-8 without one
// when it is valid UTF-8, else the ANSI code page), rewrites its lines and
// writes an entry for each local media line whose path and title the ANSI
// code page holds and whose path the plug-in takes; every line left out is
// reported as FILE:LINE:, network URLs are counted, and the tally goes to
// standard error. files[1] is replaced only when complete, and when it
// exists and something was left out only with options.force; files[0] is
// never changed until then (the two may be the same file). Returns 0 when
// every local media line came through, 1 when some were left out or OUT was
// kept, 2 when none came through. Throws FileError and what the host
// library throws.
int RunAdapt(const host::Plugin& plugin, const Options& options);

}  // namespace jek::plhost
