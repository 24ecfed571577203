/* SPDX-License-Identifier: MIT */
// A collection's worker process (collection_command.h) and its parent.
// The parent starts plhost with --worker STOP,RECORD and the command's
// options; the worker runs one playlist after another, each as a run of
// its own (the plug-in loaded afresh for each, so that a file's result
// never depends on which files its worker ran before), and ends when its
// standard input ends, after a file that ended with exit status 2 (its
// state may be unknown, a plug-in that faulted) or at Ctrl-C.
//   - standard input: for each file "LEN_IN LEN_OUT LEN_SIGHT\n", the two
//     names, UTF-8, and what the parent saw of OUT before the run
//     (planned_out.h), of those lengths in bytes (LEN_OUT and LEN_SIGHT 0
//     for read): any character a name can hold passes;
//   - RECORD, an inherited pipe: once each file is done, one line
//     "STATUS ENTRIES LOST OUT_END ERR_END WHOLE\n": its exit status, the
//     entries it read or wrote, the lines that gave no entry or were left
//     out, where its output ends in the worker's standard output and error
//     (files of the parent's), so that the parent tells each file's part,
//     and 1 when the run got as far as its totals (RecordTotals), 0 when it
//     ended before;
//   - STOP, an inherited event: the parent sets it at Ctrl-C, and the
//     worker takes it as its own Ctrl-C (it removes its temporary file and
//     ends with exit status 130 as a run of its own does). A file whose run
//     ended by itself all the same (its OUT put in place before the Ctrl-C
//     was noted) is recorded with the status of that run; the worker ends
//     after it, with exit status 130.
#pragma once

#include <cstdint>
#include <string>

#include "tools/plhost/command_line.h"

namespace jek::plhost {

// The worker's side: takes the handles `options.worker` names ("STOP,RECORD",
// decimal handle values) and runs each file that standard input names
// through `run_file` (the run of one file: its exit status, its messages
// written). Returns the exit status of the worker. Throws UsageError when
// the handles are not of that form.
int RunWorker(Options options, int (*run_file)(const Options& options));

// Notes the totals of the file being run, for its RECORD line: called once
// the run has written everything it writes on standard output (read: each
// entry, and for --json the whole document). Never throws.
void RecordTotals(int64_t entries, int64_t lost) noexcept;

// The parent's side: the --worker value for `stop` and `record`.
std::string WorkerLink(void* stop, void* record);

// What the parent writes on a worker's standard input for one file; `sight`
// is SightOfOut(out) as the plan saw it (empty: nothing is checked).
std::string WorkerRequest(const std::string& in, const std::string& out,
                          const std::string& sight = {});

// One RECORD line, read back.
struct WorkerRecord {
  int status = 0;
  int64_t entries = 0;
  int64_t lost = 0;
  uint64_t out_end = 0;
  uint64_t err_end = 0;
  bool whole = false;  // the run noted its totals
};
// Reads `line` (without its line feed); false when it is no RECORD line.
bool ParseWorkerRecord(const std::string& line, WorkerRecord* record);

}  // namespace jek::plhost
