// SPDX-License-Identifier: MIT
#include "bench/win32/bench_managers.h"

namespace jek::wine_bench {

// Ties each memory manager to its command-line name and its functions. A new manager needs a case
// in all three functions, since the two selectors treat anything but kSizeClass as the process
// heap.
std::vector<std::pair<std::string, Manager>> ManagerNames() {
  return {{"heap", Manager::kProcessHeap}, {"size-class", Manager::kSizeClass}};
}

const char* ManagerName(Manager manager) noexcept {
  return manager == Manager::kSizeClass ? "size-class" : "heap";
}

const host::MemoryFunctions& ManagerFunctions(Manager manager) noexcept {
  return manager == Manager::kSizeClass ? host::SizeClassMemory() : host::ProcessHeapMemory();
}

}  // namespace jek::wine_bench
