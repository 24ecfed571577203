/* SPDX-License-Identifier: MIT */
// `plhost adapt IN OUT`: a playlist that the plug-in reads, written through
// its own writer, from one that another player wrote (adapt.h says how each
// line is rewritten).
#pragma once

#include "host/plugin.h"
#include "tools/plhost/command_line.h"

namespace jek::plhost {

// Reads files[0] block by block (UTF-8 or UTF-16 with a byte order mark;
// without one, each line as UTF-8 when it is valid UTF-8, else in the ANSI
// code page), rewrites its lines and writes an entry for each local media
// line whose path and title the ANSI code page holds, that LineAdapter does
// not leave out and whose path the plug-in takes, as it goes, through an
// EntryWriter into the FileReplacement of files[1]. Every line that does not
// reach OUT is reported as FILE:LINE: as it is read: a line left out, an
// #EXTINF: line no media line takes, a network URL, a dropped '#' line. The
// tally goes to standard error, and "N entries written to 'OUT'" only once
// OUT is in place. files[1] is replaced only when complete, and when it
// existed and something was left out only with options.force; files[0] is
// never changed until then (the two may be the same file). Returns 0 when
// every local media line came through, 1 when some were left out or OUT was
// kept, 2 when none came through or the input is no text. Throws FileError,
// Interrupted (OUT then as it was) and what the host library throws.
int RunAdapt(const host::Plugin& plugin, const Options& options);

}  // namespace jek::plhost
