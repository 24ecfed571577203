/* SPDX-License-Identifier: MIT */
// plhost's command line: one subcommand, its files, and options that may
// stand before or after it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/plhost/progress_line.h"

namespace jek::plhost {

// The commands. A new one gets a value here and a row in CommandTable()
// (command_table.h), which says all else about it.
enum class Command { kInfo, kRead, kWrite, kConvert, kCheck, kAdapt };

// The command line is not understood; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What `plhost check` is asked for.
struct CheckOptions {
  std::vector<std::string> names;  // the checks to run; empty: all
  bool list = false;               // name the checks (of `names` only), not run them
  bool in_process = false;         // run them in this process (what each child does)
  int time_limit_seconds = 30;     // for each check's process
};

struct Options {
  Command command = Command::kInfo;
  std::vector<std::string> files;  // the command's files, UTF-8, in order
  std::string plugin;              // UTF-8; empty: JEK_PL_M3U.dll next to plhost.exe
  uint8_t strip_ext = 1;
  uint8_t use_ext_inf = 1;
  bool json = false;
  CheckOptions check;
  bool force = false;  // convert, adapt: replace OUT even when the conversion loses something
  ProgressMode progress = ProgressMode::kAuto;  // read, write, convert, adapt
  // read, convert, adapt over a collection (collection_command.h): the
  // folder the OUT files go into (convert, adapt; empty: no collection), and
  // how many worker processes (0: as many as cores).
  std::string into;
  int jobs = 0;
  // Hidden: set in a collection's worker process, "STOP,RECORD", the
  // decimal values of its inherited handles (worker_link.h); empty: none.
  std::string worker;
};

// Whether `options` ask for a collection: --into, or read of more than one
// playlist. (read of one folder is one too; RunPlhost tells.)
bool IsCollection(const Options& options);

// What the command line asks for: a command to run, the help text to print,
// or the versions.
struct CommandLine {
  bool version = false;  // --version: the versions of plhost and the plug-in, nothing else
  bool help = false;
  std::string help_text;  // when help: the usage of plhost or of the command asked about
  Options options;
};

// Parses the arguments after the program name (UTF-8) by the tables of
// command_table.h. Options may stand before or after the command; after
// "--" every word is an operand. Throws UsageError, also for an option that
// the command does not take, an option given twice, a value missing or
// empty, and a name that is no check.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Throws UsageError when `options` give --jobs to a run that is no
// `collection` (RunPlhost tells read of one folder, which is one): "--jobs
// applies to a collection: convert --into FOLDER IN...".
void RequireCollectionForJobs(const Options& options, bool collection);

// The short usage text: one line a command, and where the options are told.
std::string UsageText();

}  // namespace jek::plhost
