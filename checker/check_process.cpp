// SPDX-License-Identifier: MIT
#include "checker/check_process.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <future>
#include <iostream>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "abi/shared_abi.h"
#include "checker/check_child.h"
#include "checker/check_context.h"
#include "checker/expected_exports.h"
#include "checker/fault_export.h"
#include "checker/pe_file.h"
#include "checker/plugin_file.h"
#include "checker/report_channel.h"
#include "checker/run_checks.h"
#include "host/plugin.h"
#include "host/published_manager.h"
#include "host/windows_api.h"
#include "util/exception_codes.h"

namespace jek::check {
namespace {

// --- The child's side ---------------------------------------------------

// The check the child runs, for the filter; set before the check starts.
char g_check_name[64];
// Where the child gives its line: the channel plhost check made for it, or,
// run by hand (plhost check --in-process NAME), none: standard output.
ReportChannel g_channel;

void Report(const std::string& line) {
  if (g_channel.valid()) {
    g_channel.Write(line.data(), line.size());
  } else {
    std::cout << line << "\n";
    std::cout.flush();
  }
}

BOOL WINAPI IgnoreControl(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// Writes the FAIL line of an exception that no handler took and ends the
// process with its code. Nothing here touches the heap, which may be the
// very thing that is broken.
LONG WINAPI ReportUnhandled(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const auto code = static_cast<uint32_t>(record.ExceptionCode);
  const auto address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
  // The module the address lies in, by its file name. The buffer is static
  // (the filter runs once, maybe on a stack that overflowed) and as long as
  // the longest name Windows has; GetModuleFileNameW never writes past it.
  static wchar_t module_path[32768] = L"no module";
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(record.ExceptionAddress), &module)) {
    GetModuleFileNameW(module, module_path, static_cast<DWORD>(std::size(module_path)));
  }
  const wchar_t* module_name = std::wcsrchr(module_path, L'\\');
  module_name = module_name == nullptr ? module_path : module_name + 1;
  const char* meaning = util::ExceptionMeaning(code);
  // Inside an export the plug-in broke [E3]; elsewhere, the check read a
  // value the plug-in handed out, or the plug-in's fault broke the check.
  const char* export_name = ExportUnderCall(static_cast<uint32_t>(pointers->ContextRecord->Esp));
  char line[512];
  int length = std::snprintf(
      line, sizeof line,
      "FAIL %s: [E3] the structured exception 0x%08X%s%s%s at 0x%08X (in %ls)%s%s "
      "reached no handler; the check's process ended there\n",
      g_check_name, static_cast<unsigned>(code), *meaning ? " (" : "", meaning, *meaning ? ")" : "",
      static_cast<unsigned>(address), module_name, export_name != nullptr ? " inside " : "",
      export_name != nullptr ? export_name : "");
  if (length < 0) length = 0;
  const auto size = static_cast<DWORD>(std::min<int>(length, sizeof line - 1));
  if (g_channel.valid()) {
    // The channel holds the line without its end.
    g_channel.Write(line, size > 0 && line[size - 1] == '\n' ? size - 1 : size);
  } else {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, size, &written, nullptr);
  }
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

// --- The parent's side --------------------------------------------------

// Checks whose processes run at the same time.
constexpr std::size_t kChecksAtOnce = 4;

// What became of one check.
struct CheckResult {
  std::string line;  // its PASS or FAIL line; empty when it did not finish
  bool passed = false;
};

// The check's line: the one it gave on its channel, a PASS only when its
// process then ended with status 0; else a FAIL line saying how the process
// ended. Nothing the process wrote elsewhere is a line of the check; its
// last output is shown, marked as such, when it ended without a line. A
// check ended by `stop` has no line.
CheckResult ResultOf(const std::string& name, const ChildOutcome& child,
                     std::chrono::milliseconds limit) {
  if (child.interrupted) return {};
  const std::string pass = "PASS " + name, fail = "FAIL " + name + ": ";
  if (child.start_error != 0) {
    // No verdict on the plug-in: the check never ran.
    return {"ERROR " + name + ": its process could not be started (Windows error " +
                std::to_string(child.start_error) + ")",
            false};
  }
  std::string why;
  if (child.timed_out) {
    // How long a call may take is the host's to choose ([H13]); one that has
    // not returned by then is taken for one that never returns.
    why = RuleFailure(Rule::X7, "no answer within " + std::to_string(limit.count() / 1000) +
                                    " s (a call that never returns?); the check's process "
                                    "was ended");
  } else if (child.report == pass) {
    if (child.exit_code == 0) return {pass, true};
    why = RuleFailure(Rule::E3, "it passed, but its process then ended with status " +
                                    util::ExceptionCodeText(child.exit_code));
  } else if (child.report && child.report->starts_with(fail)) {
    return {*child.report, false};
  } else {
    why =
        RuleFailure(Rule::E3, "the check's process ended with status " +
                                  util::ExceptionCodeText(child.exit_code) + " before it reported");
  }
  if (!child.last_output.empty()) why += "; its process last wrote: " + child.last_output;
  return {fail + why, false};
}

// The name under which a child only loads the plug-in and unloads it again,
// to learn whether its entry point takes the load; no check has it.
constexpr std::string_view kLoadProbe = "load-probe";
constexpr std::string_view kLoaded = "LOADED", kUnloadable = "UNLOADABLE ";

// Throws PluginFileError when the plug-in's entry point refuses or fails
// the load, as a child that loads it under the check's manager finds. A child
// that ends without saying (a fault at load) leaves that to the checks.
void RequireLoading(const ChildCommand& command, std::chrono::milliseconds limit, HANDLE stop) {
  const ChildOutcome child = RunChild(command(std::string(kLoadProbe)), limit, stop);
  if (child.exit_code == 0 && child.report && child.report->starts_with(kUnloadable)) {
    throw PluginFileError(child.report->substr(kUnloadable.size()));
  }
}

// The expected exports the file's export directory does not name. None when
// the directory cannot be read: the export-table check says why.
std::vector<std::string> MissingExports(const std::filesystem::path& plugin) {
  std::vector<std::string> missing;
  try {
    const PeExports exports = ReadExports(ReadFileBytes(plugin));
    for (const host::ExportSlot& slot : kExpectedExports) {
      const bool named = std::any_of(exports.named.begin(), exports.named.end(),
                                     [&](const PeExport& e) { return e.name == slot.name; });
      if (!named) missing.emplace_back(slot.name);
    }
  } catch (const std::runtime_error&) {
    return {};
  }
  return missing;
}

// The one line for the checks not run for want of exports.
std::string SkippedLine(const std::vector<std::string>& missing,
                        const std::vector<std::string>& skipped) {
  std::string line = "skipped: [" + std::string(LabelOf(Rule::X1)) + "] ";
  for (std::size_t i = 0; i < missing.size(); ++i) line += (i == 0 ? "" : ", ") + missing[i];
  line += missing.size() == 1 ? " is not exported (" : " are not exported (";
  for (std::size_t i = 0; i < skipped.size(); ++i) line += (i == 0 ? "" : ", ") + skipped[i];
  return line + ")";
}

// The one line for the checks ended by `stop` or never started.
std::string UnfinishedLine(const std::vector<std::string>& unfinished) {
  std::string line = "interrupted: ";
  for (std::size_t i = 0; i < unfinished.size(); ++i) line += (i == 0 ? "" : ", ") + unfinished[i];
  return line + " did not finish";
}

// Throws UnknownCheck for the first of `names` that is no check.
void RequireKnownChecks(const std::vector<std::string>& names) {
  const std::vector<std::string> all = CheckNames();
  for (const std::string& name : names) {
    if (std::find(all.begin(), all.end(), name) == all.end()) {
      throw UnknownCheck("no check is called '" + name + "'");
    }
  }
}

// The checks a run takes up, in the checks' order: those `names` selects
// (every check when empty), split into those to run and those not run
// because they load the plug-in and it lacks the exports `missing`.
struct Selection {
  std::vector<CheckInfo> run;
  std::vector<std::string> skipped;
};

Selection SelectChecks(const std::vector<std::string>& names,
                       const std::vector<std::string>& missing) {
  Selection selection;
  for (const CheckInfo& check : CheckList()) {
    if (!names.empty() && std::find(names.begin(), names.end(), check.name) == names.end()) {
      continue;
    }
    if (check.loads_plugin && !missing.empty()) {
      selection.skipped.push_back(check.name);
    } else {
      selection.run.push_back(check);
    }
  }
  return selection;
}

// Whether the event `stop` (null: none) is set.
bool IsSet(HANDLE stop) { return stop != nullptr && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; }

// Runs `checks` each in a child of its own, kChecksAtOnce at a time, the long
// ones started first so that none of them is left to run alone at the end.
// Once `stop` is set, the checks running are ended and no other starts: a
// check not started has an empty result. The pool and what it was given
// must outlive its threads; they are joined when it is destroyed.
class CheckPool {
 public:
  CheckPool(const std::vector<CheckInfo>& checks, const ChildCommand& command,
            std::chrono::milliseconds limit, HANDLE stop)
      : checks_(checks),
        command_(command),
        limit_(limit),
        stop_(stop),
        order_(LongestFirst(checks)),
        results_(checks.size()) {
    ended_.reserve(results_.size());
    for (std::promise<CheckResult>& result : results_) ended_.push_back(result.get_future());
    for (std::size_t k = 0; k < std::min(kChecksAtOnce, checks.size()); ++k) {
      workers_.emplace_back([this] { Work(); });
    }
  }

  // The result of the check at `index` of `checks`, waiting for it to end;
  // rethrows what running it threw. Called once for each check.
  CheckResult Take(std::size_t index) { return ended_[index].get(); }

 private:
  // The indices of `checks`, those of the long-running checks first.
  static std::vector<std::size_t> LongestFirst(const std::vector<CheckInfo>& checks) {
    std::vector<std::size_t> order(checks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return checks[i].long_running; });
    return order;
  }

  // One worker: takes the next check in order until none is left.
  void Work() {
    for (std::size_t i = taken_++; i < order_.size(); i = taken_++) {
      const std::size_t check = order_[i];
      const std::string& name = checks_[check].name;
      try {
        results_[check].set_value(
            IsSet(stop_) ? CheckResult{}
                         : ResultOf(name, RunChild(command_(name), limit_, stop_), limit_));
      } catch (...) {
        results_[check].set_exception(std::current_exception());
      }
    }
  }

  const std::vector<CheckInfo>& checks_;
  const ChildCommand& command_;
  const std::chrono::milliseconds limit_;
  const HANDLE stop_;
  const std::vector<std::size_t> order_;
  std::vector<std::promise<CheckResult>> results_;
  std::vector<std::future<CheckResult>> ended_;
  std::atomic<std::size_t> taken_{0};
  std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

// What the lines of a run's checks came to.
struct Tally {
  std::size_t failed = 0;               // checks without a PASS line
  std::vector<std::string> unfinished;  // checks without a line
};

// Writes the line of each of `checks`, in order, as each ends in `pool`.
Tally WriteCheckLines(CheckPool& pool, const std::vector<CheckInfo>& checks, std::ostream& out) {
  Tally tally;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const CheckResult result = pool.Take(i);
    if (!result.passed) ++tally.failed;
    if (result.line.empty()) {
      tally.unfinished.push_back(checks[i].name);
      continue;
    }
    out << result.line << "\n";
    out.flush();
  }
  return tally;
}

}  // namespace

RunEnd RunChecksIsolated(const std::filesystem::path& plugin, const std::vector<std::string>& names,
                         const ChildCommand& command, std::chrono::milliseconds limit, HANDLE stop,
                         std::ostream& out) {
  RequireKnownChecks(names);
  RequireLoadableImage(plugin);
  const std::vector<std::string> missing = MissingExports(plugin);
  const Selection selection = SelectChecks(names, missing);
  const auto start = std::chrono::steady_clock::now();
  // Their lines are written in the checks' order as each ends.
  CheckPool pool(selection.run, command, limit, stop);
  // Meanwhile: whether the DLL takes the load at all. When it does not, the
  // checks end at once, and nothing of them is written.
  RequireLoading(command, limit, stop);
  Tally tally = WriteCheckLines(pool, selection.run, out);
  if (!selection.skipped.empty()) {
    out << SkippedLine(missing, selection.skipped) << "\n";
    tally.failed += selection.skipped.size();
  }
  if (!tally.unfinished.empty()) out << UnfinishedLine(tally.unfinished) << "\n";
  const std::size_t count = selection.run.size() + selection.skipped.size();
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out << SummaryLine(count - tally.failed, count, plugin, seconds) << "\n";
  out.flush();
  if (IsSet(stop)) return RunEnd::kInterrupted;
  return tally.failed == 0 ? RunEnd::kAllPassed : RunEnd::kSomeFailed;
}

int RunCheckAsChild(const std::string& name, const std::filesystem::path& plugin) {
  std::snprintf(g_check_name, sizeof g_check_name, "%s", name.c_str());
  g_channel = ReportChannel::FromEnvironment();
  // Run for plhost check, which alone ends the run at Ctrl-C or Ctrl-Break:
  // this process does not end at either before the parent has seen it.
  if (g_channel.valid()) SetConsoleCtrlHandler(&IgnoreControl, TRUE);
  // No dialog for a fault: the filter reports it, the parent reads the line.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(&ReportUnhandled);
  if (name == kLoadProbe) {
    std::string line(kLoaded);
    try {
      const CheckContext context(plugin, host::PublishedManager::Publish(CheckMemory::Functions()));
      context.Load();
    } catch (const host::LoadError& error) {
      // A missing export (code 0) is the checks' to report, one line for all.
      if (error.code() != 0) line = std::string(kUnloadable) + error.what();
    }
    Report(line);
    return 0;
  }
  std::vector<std::string> failures;
  try {
    failures = RunCheck(name, plugin);
  } catch (const UnknownCheck&) {
    throw;
  } catch (const std::exception& error) {
    // the check's manager could not be published
    failures.push_back(RuleFailure(Rule::H6, error.what()));
  }
  Report(CheckLine(name, failures));
  return failures.empty() ? 0 : 1;
}

}  // namespace jek::check
