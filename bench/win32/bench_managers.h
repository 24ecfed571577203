// The memory managers jek_wine_bench publishes to the plug-in: the process
// heap, the default of every host built on our host library, or a size-class
// heap as fast as a host application's own; and the counting pass's manager.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/memory_functions.h"
#include "tests/support/tracking_memory.h"

namespace jek::wine_bench {

enum class Manager {
  kProcessHeap,  // HeapAlloc, HeapValidate + HeapFree, HeapReAlloc
  kSizeClass,    // per-size-class free lists, the C heap for large blocks
};

// The option values that name the managers, in the order of Manager.
std::vector<std::pair<std::string, Manager>> ManagerNames();
// The option value that names `manager`. Never throws.
const char* ManagerName(Manager manager) noexcept;

// The stdcall functions of `manager`, which keep the published protocol (a
// resize of a null block obtains one, a resize to 0 or less frees). The
// size-class heap is one for the process and is never destroyed. Never throws.
const host::MemoryFunctions& ManagerFunctions(Manager manager) noexcept;

// The tracking manager of the tests, made to count only for a scope: while
// the scope lasts it records no block and hands the blocks to the C heap,
// resizing them where they lie, so that what it adds to each call is one
// increment. Publish its functions (testing::TrackingFunctions()) only
// inside the scope, from one thread. The constructor throws
// std::system_error when the manager's lock cannot be taken; the destructor
// makes it record and move resized blocks again.
class CountingPass {
 public:
  CountingPass();
  ~CountingPass();
  CountingPass(const CountingPass&) = delete;
  CountingPass& operator=(const CountingPass&) = delete;

  // The calls that reached the manager since the scope began. Throws
  // std::system_error as the constructor.
  testing::BlockCounts Calls() const;

 private:
  testing::BlockCounts at_start_;
};

}  // namespace jek::wine_bench
