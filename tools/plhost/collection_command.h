/* SPDX-License-Identifier: MIT */
// read, convert and adapt over a collection: many playlists in one run.
// Each playlist is run by a worker process of plhost of its own (the
// plug-in keeps one state a process and takes one call at a time), at most
// --jobs of them at once (as many as cores unless given), the largest
// playlists first. Each file keeps every promise of its own run (IN never
// changes, OUT the whole new text or what it was, --force, temporary files);
// what each worker says is printed in the order of the command line, each
// line after "[IN] ", then one report: the files done, those with lines
// lost (exit status 1), those refused (2), and the totals.
#pragma once

#include "tools/plhost/command_line.h"

namespace jek::plhost {

// Runs the collection that `options` name with the plug-in `plugin_path`.
// Returns the worst exit status of its files, kExitInterrupted after
// Ctrl-C (the workers stopped, the files not done named). Throws UsageError
// and FileError as PlanCollection does.
int RunCollection(const Options& options, const std::string& plugin_path);

}  // namespace jek::plhost
