// SPDX-License-Identifier: MIT
#include "checker/run_checks.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "checker/check_runner.h"
#include "checker/checks.h"
#include "checker/fault_export.h"
#include "host/plugin.h"
#include "host/plugin_error.h"
#include "host/published_manager.h"
#include "host/seh_guard.h"
#include "host/windows_api.h"
#include "util/code_location.h"
#include "util/hex.h"
#include "util/text_codes.h"

namespace jek::check {
namespace {

// Rows are filled by position: one that leaves out the flags loads the plug-in and counts as
// short, and one that sets long_running has to spell out loads_plugin too.
struct NamedCheck {
  const char* name;
  void (*run)(CheckContext&);
  const char* description;
  // Whether the check loads the plug-in, which needs every export; the others
  // read the file.
  bool loads_plugin = true;
  // Whether it takes several times as long as most (hundreds of loads):
  // started first when checks run side by side.
  bool long_running = false;
};

constexpr NamedCheck kChecks[] = {
    {"export-table", &CheckExportTable,
     "the fourteen names exported undecorated with their ordinals, nothing else", false},
    {"windows-version", &CheckWindowsVersion, "the header asks for Windows 6.0, OS and subsystem",
     false},
    {"calling-convention", &CheckCallingConvention,
     "every export removes exactly its arguments from the stack and keeps EBX, ESI, EDI"},
    {"host-strings", &CheckHostStrings,
     "reference counts of the host's records after every call, constants copied, fetched texts "
     "valid after unload"},
    {"argument-holds", &CheckArgumentHolds,
     "each export with text arguments takes a reference on each, in order, before anything "
     "else and gives it up when it returns or raises, traced instruction by instruction"},
    {"shared-records", &CheckSharedRecords,
     "every change of a count of the records the host shares with the plug-in is one "
     "bus-locked instruction, traced instruction by instruction through a call cycle"},
    {"fetched-texts", &CheckFetchedTexts,
     "every text handed out is a whole record with its zero byte after Length, and keeps its "
     "bytes while later lines are read, while the writer's text grows in place, by a move and by "
     "a copy, and after unload"},
    {"golden-reading", &CheckGoldenReading,
     "the reader on golden playlists, entry by entry, byte for byte, and each reading rule at its "
     "boundaries, the duration field over its whole grammar",
     true, true},
    {"golden-writing", &CheckGoldenWriting,
     "the writer on golden entries, byte for byte, and each writing rule at its boundaries"},
    {"raised-errors", &CheckRaisedErrors,
     "the conversion error, out of memory and a refused free, each raised as the structured "
     "exception with an error object the host reads and destroys"},
    {"identity-texts", &CheckIdentityTexts,
     "the identity texts and the format through the exports"},
    {"version-resource", &CheckVersionResource,
     "the version resource as the version API reads it, numbers from the build's version", false},
    {"failed-requests", &CheckFailedRequests,
     "every memory request of a reading and a writing session failed in turn: one out-of-memory "
     "error each, nothing leaked"},
    {"load-cycles", &CheckLoadCycles,
     "load/unload cycles leave no block, heap, TLS index or handle", true, true},
};

// At most this many differences are spelled out on a check's line.
constexpr std::size_t kShownFailures = 3;

// A check and its context, run inside the guard against access violations.
struct GuardedCheck {
  // Both pointers are borrowed: the row is in the static table, and the context is a local of
  // RunOne that outlives the guarded call.
  const NamedCheck* check;
  CheckContext* context;
};

// Runs the check; every C++ exception ends here, so that none leaves the guard.
void RunGuardedCheck(void* argument) noexcept {
  auto* guarded = static_cast<GuardedCheck*>(argument);
  CheckContext& context = *guarded->context;
  try {
    guarded->check->run(context);
  } catch (const host::PluginException& error) {
    context.Expect(Rule::E3, false,
                   std::string("the plug-in raised ") + error.what() + " where no error was due");
  } catch (const host::CallingConventionError& error) {
    const bool registers = std::string_view(error.what()).find("EBX") != std::string_view::npos;
    context.Expect(registers ? Rule::X3 : Rule::X2, false, error.what());
  } catch (const host::LoadError& error) {
    // A missing export, or a load the plug-in's entry point refused or
    // failed: with memory to spare, the DLL loads.
    context.Expect(error.missing_export() != nullptr ? Rule::X1 : Rule::F2, false, error.what());
  } catch (const std::exception& error) {
    // No C++ exception leaves the plug-in; none of the check's own is due.
    context.Expect(Rule::E1, false, std::string("a C++ exception: ") + error.what());
  } catch (...) {
    context.Expect(Rule::E1, false, "a C++ exception of an unknown kind");
  }
}

// Runs one check; gives what differed, empty when it passed. An access
// violation (a plug-in that writes into a constant, say) ends the check, and
// is the first thing it reports; whatever the check held then stays held.
std::vector<std::string> RunOne(const NamedCheck& check, const std::filesystem::path& plugin,
                                const std::shared_ptr<const host::PublishedManager>& publication) {
  CheckMemory& memory = CheckMemory::Instance();
  memory.FailRequest(0);
  const int64_t live = memory.LiveBlocks();
  const int64_t refused = memory.RefusedFrees();
  const int64_t overruns = memory.Overruns();
  CheckContext context(plugin, publication);
  GuardedCheck guarded{&check, &context};
  host::CaughtException fault;
  bool faulted = false;
  const char* fault_export = nullptr;
  {
    const FaultWatch watch;
    faulted = host::RunGuarded(&RunGuardedCheck, &guarded, EXCEPTION_ACCESS_VIOLATION, &fault);
    if (faulted) fault_export = FaultWatch::LastFaultExport(fault.address);
  }
  memory.FailRequest(0);
  std::vector<std::string> failures;
  if (faulted) {
    const char* access = fault.parameters[0] == 1   ? "writing"
                         : fault.parameters[0] == 8 ? "executing"
                                                    : "reading";
    // Inside an export, the plug-in broke [E3]; in the check itself, it
    // read a value the plug-in handed out that is no string value.
    const std::string where = fault_export != nullptr
                                  ? std::string(" inside ") + fault_export
                                  : std::string(" in the check, outside every export");
    failures.push_back(RuleFailure(
        fault_export != nullptr ? Rule::E3 : Rule::S1,
        "an access violation at " + util::CodeLocation(fault.address) + where + ", " + access +
            " " + util::HexCode(fault.parameters[1]) + "; the check stopped there"));
  } else {
    context.ExpectNumber(Rule::S11, memory.LiveBlocks() - live, 0, "blocks left alive");
    context.ExpectNumber(Rule::S11, memory.RefusedFrees() - refused, context.AllowedRefusedFrees(),
                         "frees refused (blocks freed twice or never handed out)");
    context.ExpectNumber(Rule::S2, memory.Overruns() - overruns, 0,
                         "blocks written past their end (found when freed)");
  }
  failures.insert(failures.end(), context.Failures().begin(), context.Failures().end());
  return failures;
}

}  // namespace

std::string CheckLine(std::string_view name, const std::vector<std::string>& failures) {
  if (failures.empty()) return "PASS " + std::string(name);
  std::string line = "FAIL " + std::string(name) + ": ";
  // Five failures give the first three and then "; and 2 more"; exactly three give no such ending.
  for (std::size_t i = 0; i < failures.size() && i < kShownFailures; ++i) {
    if (i != 0) line += "; ";
    line += failures[i];
  }
  if (failures.size() > kShownFailures) {
    line += "; and " + std::to_string(failures.size() - kShownFailures) + " more";
  }
  return line;
}

std::string SummaryLine(std::size_t passed, std::size_t count, const std::filesystem::path& plugin,
                        double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.1f", seconds);
  return std::to_string(passed) + " of " + std::to_string(count) + " checks passed on '" +
         util::WideToUtf8(plugin.wstring()) + "' in " + time + " s (" + CheckRunner() + ")";
}

std::vector<std::string> RunCheck(std::string_view name, const std::filesystem::path& plugin) {
  for (const NamedCheck& check : kChecks) {
    if (name == check.name) {
      // The manager is published only once the name has matched, so an unknown name throws without
      // publishing. The temporary pointer lasts until RunOne has returned.
      return RunOne(check, plugin, host::PublishedManager::Publish(CheckMemory::Functions()));
    }
  }
  throw UnknownCheck("no check is called '" + std::string(name) + "'");
}

std::vector<CheckInfo> CheckList() {
  std::vector<CheckInfo> list;
  for (const NamedCheck& check : kChecks) {
    // Filled by position, so the order here has to follow the fields of CheckInfo.
    list.push_back({check.name, check.description, check.loads_plugin, check.long_running});
  }
  return list;
}

std::vector<std::string> CheckNames() {
  std::vector<std::string> names;
  for (const NamedCheck& check : kChecks) names.emplace_back(check.name);
  return names;
}

int RunChecks(const std::filesystem::path& plugin, std::ostream& out) {
  const auto start = std::chrono::steady_clock::now();
  std::shared_ptr<const host::PublishedManager> publication;
  try {
    publication = host::PublishedManager::Publish(CheckMemory::Functions());
  } catch (const std::exception& error) {
    out << "FAIL publishing the check's memory manager: " << RuleFailure(Rule::H6, error.what())
        << "\n";
    return 1;
  }
  std::size_t failed = 0;
  for (const NamedCheck& check : kChecks) {
    std::vector<std::string> failures;
    try {
      failures = RunOne(check, plugin, publication);
    } catch (const std::exception& error) {
      // the check's own bookkeeping ran out of memory: none is due
      failures.push_back(RuleFailure(Rule::E1, std::string("a C++ exception: ") + error.what()));
    }
    if (!failures.empty()) ++failed;
    out << CheckLine(check.name, failures) << "\n";
    out.flush();
  }
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out << SummaryLine(std::size(kChecks) - failed, std::size(kChecks), plugin, seconds) << "\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace jek::check
