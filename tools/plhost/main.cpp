// plhost: a reference host for playlist plug-ins. It publishes a size-class
// heap as the shared memory manager, loads the plug-in and reads, writes or
// converts playlists through it the way a media host does.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/check_process.h"
#include "checker/plugin_file.h"
#include "checker/run_checks.h"
#include "host/memory_functions.h"
#include "host/plugin.h"
#include "host/plugin_error.h"
#include "host/published_manager.h"
#include "host/windows_api.h"
#include "tools/plhost/activity.h"
#include "tools/plhost/adapt_command.h"
#include "tools/plhost/command_line.h"
#include "tools/plhost/commands.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/interruption.h"
#include "tools/plhost/plugin_path.h"
#include "util/module_file.h"
#include "util/text_codes.h"

namespace {

using namespace jek;

int Fail(const std::string& message) {
  plhost::WriteErr("plhost: " + message + "\n");
  return plhost::kExitFailed;
}

// plhost check: the checks, each in a process of its own (this program
// started again with --in-process and one name), or, when asked, here.
int RunCheck(const plhost::CheckOptions& options, const std::string& plugin_path) {
  if (options.list) {
    for (const check::CheckInfo& info : check::CheckList()) {
      plhost::WriteOut(info.name +
                       std::string(20 - std::min<std::size_t>(info.name.size(), 19), ' ') +
                       info.description + "\n");
    }
    return plhost::kExitOk;
  }
  const std::filesystem::path plugin = std::filesystem::absolute(host::Utf8ToWide(plugin_path));
  int status = 0;
  if (options.in_process && options.names.size() == 1) {
    status = check::RunCheckAsChild(options.names.front(), plugin);
  } else if (options.in_process) {
    if (!options.names.empty()) throw plhost::UsageError("--in-process takes one check or none");
    status = check::RunChecks(plugin, std::cout);
  } else {
    const std::wstring self = host::ModuleFileName(nullptr);
    const auto command = [&](const std::string& name) {
      return L"\"" + self + L"\" --plugin \"" + plugin.wstring() + L"\" check --in-process " +
             host::Utf8ToWide(name);
    };
    status = check::RunChecksIsolated(plugin, options.names, command,
                                      std::chrono::seconds(options.time_limit_seconds), std::cout);
  }
  std::cout.flush();
  return status == 0 ? plhost::kExitOk : plhost::kExitSomeFailed;
}

int RunCommand(const plhost::Options& options) {
  // A missing input is reported before anything is loaded.
  if (options.command == plhost::Command::kRead || options.command == plhost::Command::kConvert ||
      options.command == plhost::Command::kAdapt) {
    plhost::RequireFile(options.files.front());
  }
  const std::string plugin_path =
      options.plugin.empty() ? plhost::DefaultPluginPath() : options.plugin;
  // The check publishes a counting manager of its own, so nothing is
  // published here first.
  if (options.command == plhost::Command::kCheck) return RunCheck(options.check, plugin_path);
  // Ctrl-C stops the commands below through their loops (check keeps the
  // default: it ends the process).
  plhost::CatchInterruptions();
  // A size-class heap, as fast as a host application's own manager: the
  // process heap of Windows (and of Wine) costs several times more a block.
  auto manager = host::PublishedManager::Publish(host::SizeClassMemory());
  const host::Plugin plugin = plhost::LoadPlugin(plugin_path, manager);
  switch (options.command) {
    case plhost::Command::kInfo:
      return plhost::RunInfo(plugin, plugin_path);
    case plhost::Command::kRead:
      return plhost::RunRead(plugin, options);
    case plhost::Command::kWrite:
      return plhost::RunWrite(plugin, options);
    case plhost::Command::kConvert:
      return plhost::RunConvert(plugin, options);
    case plhost::Command::kAdapt:
      return plhost::RunAdapt(plugin, options);
    case plhost::Command::kCheck:
      break;  // run above, before anything was published
  }
  return Fail("unknown command");
}

int Run(const std::vector<std::string>& args) {
  plhost::CommandLine command_line;
  try {
    command_line = plhost::ParseCommandLine(args);
  } catch (const plhost::UsageError& error) {
    plhost::WriteErr(std::string("plhost: ") + error.what() + "\n" + plhost::UsageText());
    return plhost::kExitFailed;
  }
  try {
    if (command_line.help) {
      plhost::WriteOut(command_line.help_text);
      return plhost::kExitOk;
    }
    if (command_line.version) {
      const std::string& given = command_line.options.plugin;
      const std::string plugin = given.empty() ? plhost::DefaultPluginPath() : given;
      // The same words as check's for a file that is no plug-in.
      return plhost::RunVersion(
          plugin, check::UnloadableReason(std::filesystem::absolute(host::Utf8ToWide(plugin))));
    }
    return RunCommand(command_line.options);
  } catch (const plhost::Interrupted& error) {
    plhost::WriteErr(std::string("plhost: ") + error.what() + "\n");
    return plhost::kExitInterrupted;
  } catch (const host::PluginException& error) {
    // The plug-in's message is in the ANSI code page.
    return Fail("the plug-in raised " + host::ToUtf8(error.what(), CP_ACP));
  } catch (const std::bad_alloc&) {
    return Fail("out of memory while " + plhost::Activity());
  } catch (const std::length_error&) {
    return Fail("out of memory while " + plhost::Activity() + ": a text too long to hold");
  } catch (const std::runtime_error& error) {
    // plhost's and the host library's own messages: files, the plug-in's
    // loading, the command line.
    return Fail(error.what());
  } catch (const host::CallingConventionError& error) {
    return Fail(error.what());
  } catch (const std::exception&) {
    // A fault of plhost itself; the standard library's words would mean
    // nothing to a user.
    return Fail("internal error while " + plhost::Activity());
  }
}

}  // namespace

// Wide arguments, so that file names outside the ANSI code page arrive whole.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(host::WideToUtf8(argv[i]));
  return Run(args);
}
