/*
 * Runs the plug-in checks from one table and reports the outcome. RunCheck runs a single check by
 * name and returns its differences; RunChecks runs the whole table, prints a line for each check
 * and a summary, and returns 0 or 1. Both go through RunOne, which turns exceptions into recorded
 * differences and compares the memory counters before and after. The checks share one memory
 * manager, so they run one after another.
 */
#include "host/check/run_checks.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include "host/check/checks.h"
#include "host/plugin_error.h"
#include "host/published_manager.h"

namespace jek::check {
namespace {

struct NamedCheck {
  const char* name;
  void (*run)(CheckContext&);
};

// The order here is the order in which RunChecks runs the checks and CheckNames lists them. A new
// check needs only an entry here.
constexpr NamedCheck kChecks[] = {
    {"export-table", &CheckExportTable},
    {"windows-version", &CheckWindowsVersion},
    {"calling-convention", &CheckCallingConvention},
    {"host-strings", &CheckHostStrings},
    {"golden-reading", &CheckGoldenReading},
    {"golden-writing", &CheckGoldenWriting},
    {"raised-errors", &CheckRaisedErrors},
    {"identity-texts", &CheckIdentityTexts},
    {"version-resource", &CheckVersionResource},
    {"failed-requests", &CheckFailedRequests},
    {"load-cycles", &CheckLoadCycles},
};

// At most this many differences are spelled out on a check's line.
constexpr std::size_t kShownFailures = 3;

// Runs one check; gives what differed, empty when it passed.
std::vector<std::string> RunOne(const NamedCheck& check, const std::filesystem::path& plugin,
                                const std::shared_ptr<const host::PublishedManager>& publication) {
  CheckMemory& memory = CheckMemory::Instance();
  // A check that ended early may have left a failure planned; it must not hit this one.
  memory.FailRequest(0);
  // The counters are shared by all checks in the process, so only the change counts: 5 live blocks
  // before and 7 after means 2 left alive.
  const int64_t live = memory.LiveBlocks();
  const int64_t refused = memory.RefusedFrees();
  CheckContext context(plugin, publication);
  try {
    check.run(context);
  } catch (const host::PluginException& error) {
    context.Expect(false, std::string("the plug-in raised ") + error.what());
  } catch (const host::CallingConventionError& error) {
    context.Expect(false, error.what());
  } catch (const std::exception& error) {
    context.Expect(false, error.what());
  }
  memory.FailRequest(0);
  context.ExpectNumber(memory.LiveBlocks() - live, 0, "blocks left alive");
  // A check may free blocks wrongly on purpose; the context says how many refusals it expects.
  context.ExpectNumber(memory.RefusedFrees() - refused, context.AllowedRefusedFrees(),
                       "frees refused (blocks freed twice or never handed out)");
  return context.Failures();
}

// Expects at least one failure. Five failures give the first three joined by semicolons, then ";
// and 2 more".
std::string FailureLine(const char* name, const std::vector<std::string>& failures) {
  std::string line = std::string("FAIL ") + name + ": ";
  for (std::size_t i = 0; i < failures.size() && i < kShownFailures; ++i) {
    if (i != 0) line += "; ";
    line += failures[i];
  }
  if (failures.size() > kShownFailures) {
    line += "; and " + std::to_string(failures.size() - kShownFailures) + " more";
  }
  return line;
}

}  // namespace

std::vector<std::string> RunCheck(std::string_view name, const std::filesystem::path& plugin) {
  for (const NamedCheck& check : kChecks) {
    if (name == check.name) {
      // Publishes a manager for this one call, whereas RunChecks shares one among all its checks.
      // A failure to publish reaches the caller as an exception.
      return RunOne(check, plugin, host::PublishedManager::Publish(CheckMemory::Functions()));
    }
  }
  throw std::invalid_argument("no check is called '" + std::string(name) + "'");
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
    out << "FAIL publishing the check's memory manager: " << error.what() << "\n";
    // No check can run without the manager, so this counts as a failed run.
    return 1;
  }
  int failed = 0;
  for (const NamedCheck& check : kChecks) {
    std::vector<std::string> failures;
    try {
      failures = RunOne(check, plugin, publication);
    } catch (const std::exception& error) {
      failures.push_back(error.what());  // the check's own bookkeeping ran out of memory
    }
    if (failures.empty()) {
      out << "PASS " << check.name << "\n";
    } else {
      ++failed;
      out << FailureLine(check.name, failures) << "\n";
    }
    // Flushed after each check, so the results so far are visible even if a later check brings the
    // process down.
    out.flush();
  }
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto count = static_cast<int>(std::size(kChecks));
  char time[32];
  // Formatted apart from the stream, so the caller's number settings on out stay as they were.
  std::snprintf(time, sizeof time, "%.1f", seconds);
  out << count - failed << " of " << count << " checks passed on " << plugin.string() << " in "
      << time << " s\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace jek::check
