// SPDX-License-Identifier: MIT
#include "bench/support/ratio_reporter.h"

#include <cstdio>
#include <string_view>

namespace jek::bench {
namespace {

constexpr std::string_view kFloorSuffix = "_floor";
constexpr std::string_view kEntriesArg = "entries:";

bool IsFloor(std::string_view variant) {
  // The length is tested first because the subtraction would wrap for a shorter name and substr
  // would then throw.
  return variant.size() >= kFloorSuffix.size() &&
         variant.substr(variant.size() - kFloorSuffix.size()) == kFloorSuffix;
}

// Text beyond 159 characters is cut off; arguments that the pattern does not use are ignored.
std::string Format(const char* pattern, double a, double b = 0, double c = 0) {
  char line[160];
  std::snprintf(line, sizeof line, pattern, a, b, c);
  return line;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    // Failed runs have no usable time, aggregates such as mean and median are not repetitions, and
    // zero iterations would divide by zero below.
    if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
    const std::string name = run.run_name.function_name;  // "<group>/<variant>"
    const std::string_view args = run.run_name.args;      // "entries:<n>"
    const std::size_t slash = name.find('/');
    // A run named otherwise still shows on the console but enters neither table.
    if (slash == std::string::npos || args.substr(0, kEntriesArg.size()) != kEntriesArg) continue;
    const int64_t entries = std::stoll(std::string(args.substr(kEntriesArg.size())));
    // The accumulated time covers all iterations of the run and is in seconds, whatever unit the
    // console shows.
    const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    // Splits at the first slash: "reader/plugin" is filed under group "reader", variant "plugin".
    auto& slot = best_[Key{name.substr(0, slash), name.substr(slash + 1)}];
    auto [it, fresh] = slot.emplace(entries, seconds);
    if (!fresh && seconds < it->second) it->second = seconds;
  }
}

void RatioReporter::PrintRatios(std::ostream& out) const {
  if (best_.empty()) return;
  out << "\nTime per run as a multiple of the floor of its group (same run):\n";
  for (const auto& [key, by_size] : best_) {
    if (IsFloor(key.variant)) continue;
    for (const auto& [floor_key, floor_sizes] : best_) {
      // Each variant is set against every floor of its own group, so a group with two floors gives
      // two lines per size.
      if (floor_key.group != key.group || !IsFloor(floor_key.variant)) continue;
      for (const auto& [entries, seconds] : by_size) {
        auto floor = floor_sizes.find(entries);
        // A size the floor was not measured at, as when a filter left it out, gets no ratio.
        if (floor == floor_sizes.end()) continue;
        out << "  " << key.group << '/' << key.variant << " vs " << floor_key.variant << " at "
            << entries << " entries: "
            << Format("%.2fx (%.1f ms vs %.1f ms)", seconds / floor->second, seconds * 1e3,
                      floor->second * 1e3)
            << '\n';
      }
    }
  }
  out << "\nGrowth of time against growth of entries (1.00 = linear):\n";
  for (const auto& [key, by_size] : best_) {
    for (auto small = by_size.begin(); small != by_size.end(); ++small) {
      // The map is ordered by entries, so the next element is the next larger size; the largest
      // has none, and a variant with one size prints nothing.
      auto large = std::next(small);
      if (large == by_size.end()) break;
      const double size_ratio =
          static_cast<double>(large->first) / static_cast<double>(small->first);
      // With 10 ms at 10,000 entries and 120 ms at 100,000, time grows x12 for entries x10, which
      // prints as 1.20.
      const double time_ratio = large->second / small->second;
      out << "  " << key.group << '/' << key.variant << ' ' << small->first << " -> "
          << large->first << ": "
          << Format("time x%.2f for entries x%.0f = %.2f", time_ratio, size_ratio,
                    time_ratio / size_ratio)
          << '\n';
    }
  }
}

}  // namespace jek::bench
