/* SPDX-License-Identifier: MIT */
// Ctrl-C and Ctrl-Break: plhost stops its work where it is, lets every
// temporary file go the way an error does and ends with one line, exit
// status 130.
//
// The main thread notices at its next look (ThrowIfInterrupted). When it
// does not come back to look within a moment (a plug-in call that never
// returns, a read of a pipe that never ends), a thread of plhost's own ends
// the run in its place: it removes this run's temporary file, says the same
// line and ends the process. One of the two ends the run, whichever claims
// it first: the main thread before it puts OUT in place, removes its
// temporary file or tells how the run ended (EndRunHere); the other thread
// once the moment is over. The one that loses never writes, renames or
// removes anything again: a main thread that comes back after the other
// claimed the ending waits until the process ends.
#pragma once

#include <stdexcept>
#include <string>

#include "host/windows_api.h"

namespace jek::plhost {

// The user asked plhost to stop; what() is the line to show.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(const std::string& what = "interrupted") : std::runtime_error(what) {}
};

// Installs the console control handler (SetConsoleCtrlHandler) that notes
// Ctrl-C and Ctrl-Break for ThrowIfInterrupted, and starts the thread that
// ends the run when the main thread does not. Never throws; without that
// thread (no memory for it), Ctrl-C is only noted.
void CatchInterruptions() noexcept;

// Takes what `stop` signals for Ctrl-C: once the event is set, the run is
// interrupted as by Ctrl-C (a collection's worker process, whose parent saw
// Ctrl-C: worker_link.h). Never throws; without a thread for it, nothing.
void InterruptWhenSet(HANDLE stop) noexcept;

// Throws Interrupted once Ctrl-C or Ctrl-Break was pressed.
void ThrowIfInterrupted();

// Whether Ctrl-C or Ctrl-Break was pressed. Never throws.
bool InterruptionNoted() noexcept;

// What an ending of the run by the other thread has to settle: this run's
// temporary file.
class AbandonedWork {
 public:
  // Removes what the run made (telling on standard error of what it could
  // not remove) and returns what the line "interrupted" goes on with (";
  // 'out.m3u' left as it was"). Called on the other thread, while the main
  // thread is in no UncutWork.
  virtual std::string Abandon() noexcept = 0;

 protected:
  ~AbandonedWork() = default;
};

// A piece of the main thread's work on its temporary file (making it,
// writing into it) that the ending by the other thread neither cuts nor
// follows: while one lives, that ending waits for it; once that ending has
// begun, the constructor waits until the process ends.
class UncutWork {
 public:
  UncutWork() noexcept;
  UncutWork(const UncutWork&) = delete;
  UncutWork& operator=(const UncutWork&) = delete;
  ~UncutWork();
};

// Names the work an ending by the other thread abandons, and the file
// handle of it whose writes (FileSystem::Write) are made as UncutWork;
// nullptr and INVALID_HANDLE_VALUE: none. Called under an UncutWork.
void SetAbandonedWork(AbandonedWork* work, HANDLE file) noexcept;

// Whether writes into `file` are made as UncutWork.
bool IsAbandonedFile(HANDLE file) noexcept;

// Begins the next run of a process that runs one file after another (a
// collection's worker, worker_link.h), after the last one's EndRunHere:
// Ctrl-C's ending by the other thread is there again for it. Returns false,
// and begins nothing, once Ctrl-C was pressed. Never throws.
bool BeginNextRun() noexcept;

// Whether Ctrl-C or Ctrl-Break was pressed.
bool WasInterrupted() noexcept;

// From here on the main thread ends the run itself: the other thread no
// longer does. Waits until the process ends when the other thread claimed
// the ending first. Never throws.
void EndRunHere() noexcept;

}  // namespace jek::plhost
