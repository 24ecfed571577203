#include "checker/check_process.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <future>
#include <iostream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "abi/shared_abi.h"
#include "checker/check_context.h"
#include "checker/expected_exports.h"
#include "checker/pe_file.h"
#include "checker/plugin_file.h"
#include "checker/run_checks.h"
#include "host/plugin.h"
#include "host/published_manager.h"
#include "host/unique_resource.h"
#include "host/windows_api.h"
#include "util/exception_codes.h"

namespace jek::check {
namespace {

using host::UniqueHandle;
using host::UniqueKernelHandle;

// --- The child's side ---------------------------------------------------

// The check the child runs, for the filter; set before the check starts.
char g_check_name[64];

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
  char line[512];
  int length =
      std::snprintf(line, sizeof line,
                    "FAIL %s: the structured exception 0x%08X%s%s%s at 0x%08X (in %ls) "
                    "reached no handler; the check's process ended there\n",
                    g_check_name, static_cast<unsigned>(code), *meaning ? " (" : "", meaning,
                    *meaning ? ")" : "", static_cast<unsigned>(address), module_name);
  if (length < 0) length = 0;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line,
            static_cast<DWORD>(std::min<int>(length, sizeof line - 1)), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

// --- The parent's side --------------------------------------------------

// Checks whose processes run at the same time.
constexpr std::size_t kChecksAtOnce = 4;

struct ChildOutcome {
  uint32_t start_error = 0;  // why the child could not be started; 0 when it ran
  bool timed_out = false;
  uint32_t exit_code = 0;
  std::string output;  // standard output and standard error together
};

// The process of a check, started with its standard output and error on a
// pipe whose reading end `reader` takes. Several are started at once from
// different threads: each is made under one lock, and the parent's copies of
// the handles the child inherits are closed before the lock is left, so that
// no other child inherits them and holds another's pipe open.
struct StartedChild {
  uint32_t error = 0;  // GetLastError when it could not be started
  UniqueKernelHandle process, thread, reader;
};

StartedChild StartChild(std::wstring& command) {
  static std::mutex starting;
  const std::lock_guard hold(starting);
  StartedChild started;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    started.error = GetLastError();
    return started;
  }
  started.reader = UniqueKernelHandle(read_end);
  const UniqueKernelHandle writer(write_end);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const UniqueHandle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inherit, OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing.get();
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    started.error = GetLastError();
    return started;
  }
  started.process = UniqueKernelHandle(process.hProcess);
  started.thread = UniqueKernelHandle(process.hThread);
  return started;
}

// Runs `command` as a check's process, collects what it writes, and ends it
// when it runs past `limit`.
ChildOutcome RunChild(std::wstring command, std::chrono::milliseconds limit) {
  ChildOutcome outcome;
  const StartedChild started = StartChild(command);
  if (started.error != 0) {
    outcome.start_error = started.error;
    return outcome;
  }
  const HANDLE read_end = started.reader.get();
  const HANDLE child = started.process.get();
  std::thread collect([&] {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got != 0) {
      outcome.output.append(buffer, got);
    }
  });
  if (WaitForSingleObject(child, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    outcome.timed_out = true;
    TerminateProcess(child, ERROR_TIMEOUT);
    WaitForSingleObject(child, INFINITE);
  }
  collect.join();
  DWORD code = 0;
  GetExitCodeProcess(child, &code);
  outcome.exit_code = code;
  return outcome;
}

// The check's line in the child's output, or a FAIL line saying how the
// child ended without one.
std::string LineOf(const std::string& name, const ChildOutcome& child,
                   std::chrono::milliseconds limit) {
  const std::string pass = "PASS " + name, fail = "FAIL " + name + ": ";
  std::string_view rest = child.output;
  std::string last;  // the last line the child wrote, whatever it was
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!child.timed_out && (line == pass || line.starts_with(fail))) return std::string(line);
    if (!line.empty()) last = line;
  }
  std::string why;
  if (child.start_error != 0) {
    why = "its process could not be started (Windows error " + std::to_string(child.start_error) +
          ")";
  } else if (child.timed_out) {
    why = "no answer within " + std::to_string(limit.count() / 1000) +
          " s (a call that never returns?); the check's process was ended";
  } else {
    why = "the check's process ended with status " + util::ExceptionCodeText(child.exit_code) +
          " before it reported";
  }
  if (!last.empty()) why += "; its last output: " + last.substr(0, 200);
  return fail + why;
}

// The name under which a child only loads the plug-in and unloads it again,
// to learn whether its entry point takes the load; no check has it.
constexpr std::string_view kLoadProbe = "load-probe";
constexpr std::string_view kLoaded = "LOADED", kUnloadable = "UNLOADABLE ";

// Throws PluginFileError when the plug-in's entry point refuses or fails
// the load, as a child that loads it under the check's manager finds. A child
// that ends without saying (a fault at load) leaves that to the checks.
void RequireLoading(const ChildCommand& command, std::chrono::milliseconds limit) {
  const ChildOutcome child = RunChild(command(std::string(kLoadProbe)), limit);
  std::string_view rest = child.output;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kUnloadable)) {
      throw PluginFileError(std::string(line.substr(kUnloadable.size())));
    }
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
  std::string line = "skipped: ";
  for (std::size_t i = 0; i < missing.size(); ++i) line += (i == 0 ? "" : ", ") + missing[i];
  line += missing.size() == 1 ? " is not exported (" : " are not exported (";
  for (std::size_t i = 0; i < skipped.size(); ++i) line += (i == 0 ? "" : ", ") + skipped[i];
  return line + ")";
}

}  // namespace

int RunChecksIsolated(const std::filesystem::path& plugin, const std::vector<std::string>& names,
                      const ChildCommand& command, std::chrono::milliseconds limit,
                      std::ostream& out) {
  const std::vector<std::string> all = CheckNames();
  for (const std::string& name : names) {
    if (std::find(all.begin(), all.end(), name) == all.end()) {
      throw UnknownCheck("no check is called '" + name + "'");
    }
  }
  RequireLoadableImage(plugin);
  const std::vector<std::string> missing = MissingExports(plugin);
  std::vector<CheckInfo> selected;
  std::vector<std::string> skipped;
  for (const CheckInfo& check : CheckList()) {
    if (!names.empty() && std::find(names.begin(), names.end(), check.name) == names.end()) {
      continue;
    }
    if (check.loads_plugin && !missing.empty()) {
      skipped.push_back(check.name);
    } else {
      selected.push_back(check);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  // A few checks at once, the long ones started first so that none of them
  // is left to run alone at the end; their lines are written in the checks'
  // order as each ends.
  std::vector<std::size_t> order(selected.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_partition(order.begin(), order.end(),
                        [&](std::size_t i) { return selected[i].long_running; });
  std::vector<std::promise<std::string>> lines(selected.size());
  std::vector<std::future<std::string>> ended;
  ended.reserve(lines.size());
  for (std::promise<std::string>& line : lines) ended.push_back(line.get_future());
  std::atomic<std::size_t> taken{0};
  std::vector<std::jthread> workers;
  for (std::size_t k = 0; k < std::min(kChecksAtOnce, selected.size()); ++k) {
    workers.emplace_back([&] {
      for (std::size_t i = taken++; i < order.size(); i = taken++) {
        const std::string& name = selected[order[i]].name;
        try {
          lines[order[i]].set_value(LineOf(name, RunChild(command(name), limit), limit));
        } catch (...) {
          lines[order[i]].set_exception(std::current_exception());
        }
      }
    });
  }
  // Meanwhile: whether the DLL takes the load at all. When it does not, the
  // checks end at once, and nothing of them is written.
  RequireLoading(command, limit);
  std::size_t failed = 0;
  for (std::future<std::string>& line_of_check : ended) {
    const std::string line = line_of_check.get();
    if (!line.starts_with("PASS ")) ++failed;
    out << line << "\n";
    out.flush();
  }
  if (!skipped.empty()) {
    out << SkippedLine(missing, skipped) << "\n";
    failed += skipped.size();
  }
  const std::size_t count = selected.size() + skipped.size();
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out << SummaryLine(count - failed, count, plugin, seconds) << "\n";
  return failed == 0 ? 0 : 1;
}

int RunCheckAsChild(const std::string& name, const std::filesystem::path& plugin) {
  std::snprintf(g_check_name, sizeof g_check_name, "%s", name.c_str());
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
    std::cout << line << "\n";
    std::cout.flush();
    return 0;
  }
  std::vector<std::string> failures;
  try {
    failures = RunCheck(name, plugin);
  } catch (const UnknownCheck&) {
    throw;
  } catch (const std::exception& error) {
    failures.emplace_back(error.what());  // the check's manager could not be published
  }
  std::cout << CheckLine(name, failures) << "\n";
  std::cout.flush();
  return failures.empty() ? 0 : 1;
}

}  // namespace jek::check
