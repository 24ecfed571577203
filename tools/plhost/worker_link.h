// A collection's worker process (collection_command.h) and its parent:
// the parent starts plhost for one playlist with --worker STOP,RECORD, two
// handles it inherits. STOP is an event that the parent sets at Ctrl-C,
// which the worker takes as its own Ctrl-C (it removes its temporary file
// and ends with exit status 130, as a run of its own does). RECORD is a
// file into which the worker writes, once its playlist is read, one line
// "ENTRIES LOST": the entries it read or wrote and the lines that gave no
// entry or were left out. Everything else the worker says goes to its
// standard output and error, which the parent collects.
#pragma once

#include <cstdint>
#include <string>

namespace jek::plhost {

// The worker's side: takes the handles `link` names ("STOP,RECORD", decimal
// handle values). Throws UsageError when `link` is not of that form.
void LinkWorker(const std::string& link);

// Writes the RECORD line when this process is a linked worker; otherwise
// nothing. Never throws.
void RecordTotals(int64_t entries, int64_t lost) noexcept;

// The parent's side: the --worker value for `stop` and `record`.
std::string WorkerLink(void* stop, void* record);

}  // namespace jek::plhost
