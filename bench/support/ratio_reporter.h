/* SPDX-License-Identifier: MIT */
// A console reporter that also sets each benchmark beside its floor.
//
// Benchmarks are named "<group>/<variant>/entries:<n>"; the variant whose name
// ends in "_floor" is the baseline of its group. After the run the reporter
// prints, for every group and size, each variant's time as a multiple of the
// floor's, and for every variant measured at two sizes how its time grew
// against the growth of the size (1.0 is exactly linear). With repetitions the
// fastest repetition counts.
#pragma once

#include <benchmark/benchmark.h>

#include <compare>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace jek::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Prints the runs as the console reporter does and keeps, per benchmark
  // and size, the fastest time of one iteration.
  void ReportRuns(const std::vector<Run>& reports) override;

  // Writes the ratio tables; nothing when no benchmark matched.
  void PrintRatios(std::ostream& out) const;

 private:
  struct Key {
    std::string group, variant;
    // NOLINTNEXTLINE(modernize-use-nullptr): a false finding on the defaulted comparison
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  // Seconds of one iteration, by benchmark and number of entries.
  std::map<Key, std::map<int64_t, double>> best_;
};

}  // namespace jek::bench
