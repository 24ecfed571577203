// SPDX-License-Identifier: MIT
#include "tools/plhost/run_plhost.h"

#include <charconv>
#include <new>
#include <optional>
#include <stdexcept>

#include "host/memory_functions.h"
#include "host/plugin.h"
#include "host/plugin_error.h"
#include "host/published_manager.h"
#include "host/windows_api.h"
#include "tools/plhost/activity.h"
#include "tools/plhost/collection_command.h"
#include "tools/plhost/collection_plan.h"
#include "tools/plhost/command_line.h"
#include "tools/plhost/command_table.h"
#include "tools/plhost/commands.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_replacement.h"
#include "tools/plhost/interruption.h"
#include "tools/plhost/plugin_path.h"
#include "tools/plhost/worker_link.h"
#include "util/quoting.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// Ends the run on this thread with `status`, after the line `message` when
// there is one: Ctrl-C's ending of the run (interruption.h) no longer comes,
// or, when it came first, this thread waits for it to end the process.
int EndWith(int status, const std::string& message = {}) {
  EndRunHere();
  if (!message.empty()) WriteErr("plhost: " + message + "\n");
  return status;
}

int Fail(const std::string& message) { return EndWith(kExitFailed, message); }

// Ends a command that returned `status`. A Ctrl-C noted before this thread
// claimed the ending was pressed while the command still ran: the run ends
// as interrupted, whatever of its output was written.
int EndCommand(int status) {
  EndRunHere();
  if (InterruptionNoted() && status != kExitInterrupted) {
    return EndWith(kExitInterrupted, "interrupted");
  }
  return EndWith(status);
}

// Throws FileError when standard input cannot be read, where that shows
// before a read: no handle (closed, on Windows), or a folder (Wine hands a
// closed descriptor on as a handle whose reads fail as a folder's do).
void RequireReadableInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    throw FileError("cannot read standard input: it is closed");
  }
  FILE_STANDARD_INFO information{};
  if (GetFileType(input) == FILE_TYPE_DISK &&
      GetFileInformationByHandleEx(input, FileStandardInfo, &information, sizeof information) &&
      information.Directory) {
    throw FileError("cannot read standard input: it is closed, or a folder");
  }
}

int RunCommand(const Options& options) {
  const CommandRow& row = RowOf(options.command);
  // Many playlists, or read of a folder: each run by a worker of its own.
  const bool collection =
      IsCollection(options) || (row.collects && options.command == Command::kRead &&
                                options.worker.empty() && IsFolder(options.files.front()));
  RequireCollectionForJobs(options, collection);
  if (collection) {
    return RunCollection(options, options.plugin.empty() ? DefaultPluginPath() : options.plugin);
  }
  if (row.reads_input) RequireReadableInput();
  // A file operand that cannot be one is refused before anything is loaded.
  for (std::size_t i = 0; i < row.files.size(); ++i) {
    if (row.files[i].role == FileRole::kInput) {
      RequireFile(options.files.at(i));
    } else {
      RequireOutputName(options.files.at(i));
    }
  }
  const std::string plugin_path = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
  if (!row.loads_plugin) return row.run(CommandInput{nullptr, options, plugin_path});
  // Ctrl-C stops the commands that load the plug-in through their loops,
  // or ends them where they wait (check keeps the default: it ends the
  // process).
  CatchInterruptions();
  // A size-class heap, as fast as a host application's own manager: the
  // process heap of Windows (and of Wine) costs several times more a block.
  auto manager = host::PublishedManager::Publish(host::SizeClassMemory());
  const host::Plugin plugin = LoadPlugin(plugin_path, manager);
  return row.run(CommandInput{&plugin, options, plugin_path});
}

// Runs `run`, telling what it throws as plhost's last line, with the exit
// status that goes with it.
template <class Run>
int Guarded(Run&& run) {
  try {
    return run();
  } catch (const Interrupted& error) {
    return EndWith(kExitInterrupted, error.what());
  } catch (const InputChanged& error) {
    // What was read was told; it may not be one version of the file.
    return EndWith(kExitSomeFailed, error.what());
  } catch (const host::PluginException& error) {
    // The plug-in's message is in the ANSI code page.
    return Fail("the plug-in raised " + util::ToUtf8(error.what(), CP_ACP));
  } catch (const std::bad_alloc&) {
    return Fail("out of memory while " + Activity());
  } catch (const std::length_error&) {
    return Fail("out of memory while " + Activity() + ": a text too long to hold");
  } catch (const std::runtime_error& error) {
    // plhost's and the host library's own messages: files, the plug-in's
    // loading, the command line.
    return Fail(error.what());
  } catch (const host::CallingConventionError& error) {
    return Fail(error.what());
  } catch (const std::exception&) {
    // A fault of plhost itself; the standard library's words would mean
    // nothing to a user.
    return Fail("internal error while " + Activity());
  }
}

// One file of a collection's worker, as a run of its own, but for a Ctrl-C
// that comes once the command has done its work (put OUT in place, say):
// the file keeps the status of that work, and the worker ends after it
// (worker_link.h).
int RunWorkerFile(const Options& options) {
  return Guarded([&] { return EndWith(RunCommand(options)); });
}

// The handle whose decimal value `text` is; none when it is no such number.
std::optional<HANDLE> HandleValue(std::string_view text) {
  uintptr_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return reinterpret_cast<HANDLE>(value);  // NOLINT(performance-no-int-to-ptr): a handle's value
}

// Whether `handle` is an object to wait for that is no file, pipe or
// console: an event, as STOP is.
bool IsWaitable(HANDLE handle) {
  const DWORD waited = WaitForSingleObject(handle, 0);
  return (waited == WAIT_OBJECT_0 || waited == WAIT_TIMEOUT) &&
         GetFileType(handle) == FILE_TYPE_UNKNOWN;
}

// Throws FileError unless the handles that `link` ("STOP,RECORD") names,
// and the standard ones, are what a collection run hands its workers
// (collection_command.h): STOP an event, RECORD and standard input pipes,
// standard output and error files. --worker is plhost's own: typed by
// hand, it is refused before anything runs, never a run that does nothing.
void RequireWorkerHandles(const std::string& link) {
  const std::size_t comma = link.find(',');
  const std::optional<HANDLE> stop = comma == std::string::npos
                                         ? std::nullopt
                                         : HandleValue(std::string_view(link).substr(0, comma));
  const std::optional<HANDLE> record = comma == std::string::npos
                                           ? std::nullopt
                                           : HandleValue(std::string_view(link).substr(comma + 1));
  const auto type = [](DWORD which) { return GetFileType(GetStdHandle(which)); };
  if (stop && record && IsWaitable(*stop) && GetFileType(*record) == FILE_TYPE_PIPE &&
      type(STD_INPUT_HANDLE) == FILE_TYPE_PIPE && type(STD_OUTPUT_HANDLE) == FILE_TYPE_DISK &&
      type(STD_ERROR_HANDLE) == FILE_TYPE_DISK) {
    return;
  }
  throw FileError("--worker " + util::Quoted(link) +
                  ": this is no worker process of a collection run; --worker is plhost's own, "
                  "for the processes such a run starts, with the handles it hands them");
}

}  // namespace

int RunPlhost(const std::vector<std::string>& args) {
  CommandLine command_line;
  try {
    command_line = ParseCommandLine(args);
  } catch (const UsageError& error) {
    WriteErr(std::string("plhost: ") + error.what() + "\n" + UsageText());
    return kExitFailed;
  }
  return Guarded([&] {
    if (command_line.help) {
      WriteOut(command_line.help_text);
      return kExitOk;
    }
    if (command_line.version) {
      const std::string& given = command_line.options.plugin;
      const std::string plugin = given.empty() ? DefaultPluginPath() : given;
      // The same words as check's for a file that is no plug-in.
      return RunVersion(plugin, UnloadablePlugin(plugin));
    }
    if (!command_line.options.worker.empty()) {
      RequireWorkerHandles(command_line.options.worker);
      return RunWorker(command_line.options, &RunWorkerFile);
    }
    return EndCommand(RunCommand(command_line.options));
  });
}

}  // namespace jek::plhost
