/* SPDX-License-Identifier: MIT */
// The memory managers jek_wine_bench publishes to the plug-in: the process
// heap, the default of every host built on our host library, or a size-class
// heap as fast as a host application's own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/memory_functions.h"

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
// size-class heap is host::SizeClassMemory(), one for the process. Never throws.
const host::MemoryFunctions& ManagerFunctions(Manager manager) noexcept;

}  // namespace jek::wine_bench
