// SPDX-License-Identifier: MIT
#include "checker/load_cycles.h"

#include <algorithm>

namespace jek::check {
namespace {

// Runs a callback over and over and keeps each probe's peak in an opening and a closing window of
// cycles, then turns the differences between the two peaks into messages. RunCycles fills a
// CycleGrowth through KeepHighest, and GrowthBeyondSlack reads it once the run is over. Each field
// is raised on its own, so one peak can combine readings from different cycles.
void KeepHighest(ProcessMemory& high, const ProcessMemory& now) noexcept {
  high.committed_private = std::max(high.committed_private, now.committed_private);
  high.heap_in_use = std::max(high.heap_in_use, now.heap_in_use);
  high.next_tls_index = std::max(high.next_tls_index, now.next_tls_index);
  high.next_handle = std::max(high.next_handle, now.next_handle);
}

std::string Grew(const char* what, uint64_t from, uint64_t to) {
  return std::string(what) + " grew from " + std::to_string(from) + " to " + std::to_string(to);
}

}  // namespace

CycleGrowth RunCycles(int64_t cycles, int64_t sampled, const std::function<bool(int64_t)>& cycle) {
  CycleGrowth growth;
  for (int64_t i = 0; i < cycles; ++i) {
    if (!cycle(i)) break;
    growth.cycles = i + 1;
    if (i < sampled) KeepHighest(growth.first, MeasureProcessMemory());
    // With 300 cycles and 30 sampled, i from 270 to 299 lands here. The window is set by the
    // requested count, so a run that stops before it leaves last at zero.
    if (i >= cycles - sampled) KeepHighest(growth.last, MeasureProcessMemory());
  }
  return growth;
}

std::vector<std::string> GrowthBeyondSlack(const CycleGrowth& g) {
  std::vector<std::string> grown;
  const std::string over = " over " + std::to_string(g.cycles) + " cycles";
  // The slack is added to the first peak because the values are unsigned: subtracting would wrap
  // when the heap shrank.
  if (g.last.heap_in_use > g.first.heap_in_use + kHeapSlackBytes) {
    grown.push_back(Grew("the heap in use", g.first.heap_in_use, g.last.heap_in_use) + " bytes" +
                    over);
  }
  if (g.last.committed_private > g.first.committed_private + kCommittedSlackBytes) {
    grown.push_back(
        Grew("the committed private memory", g.first.committed_private, g.last.committed_private) +
        " bytes" + over);
  }
  if (g.last.next_tls_index > g.first.next_tls_index + kTlsSlack) {
    grown.push_back(
        Grew("TLS indexes leak: the next free", g.first.next_tls_index, g.last.next_tls_index) +
        over);
  }
  if (g.last.next_handle > g.first.next_handle + kHandleSlack) {
    grown.push_back(Grew("handles leak: the next", g.first.next_handle, g.last.next_handle) + over);
  }
  return grown;
}

}  // namespace jek::check
