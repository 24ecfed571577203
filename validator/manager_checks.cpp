// SPDX-License-Identifier: MIT
#include "validator/manager_checks.h"

#include <cstring>
#include <string>

#include "abi/shared_abi.h"
#include "host/seh_guard.h"
#include "host/windows_api.h"
#include "util/hex.h"

namespace jek::validator {
namespace {

using abi::SharedManagerRecord;
using util::HexCode;

// Records hold words that both sides change with bus-locked instructions:
// a block must start on a word.
constexpr uintptr_t kBlockAlignment = 4;

const void* Place() { return reinterpret_cast<const void*>(uintptr_t{abi::kSharedManagerPlace}); }

bool IsCode(uint32_t address) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<const void*>(uintptr_t{address}), &region, sizeof region) !=
      sizeof region) {
    return false;
  }
  const DWORD executable =
      PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return region.State == MEM_COMMIT && (region.Protect & executable) != 0;
}

struct ManagerFunctions {
  void*(__stdcall* obtain)(int32_t);
  int32_t(__stdcall* free)(void*);
  void*(__stdcall* resize)(void*, int32_t);
};

ManagerFunctions Published() {
  SharedManagerRecord record;
  std::memcpy(&record, Place(), sizeof record);
  ManagerFunctions functions{};
  std::memcpy(&functions.obtain, &record.Obtain, sizeof record.Obtain);
  std::memcpy(&functions.free, &record.Free, sizeof record.Free);
  std::memcpy(&functions.resize, &record.Resize, sizeof record.Resize);
  return functions;
}

// The probe's steps, run under one guard so that a block that faults when
// written is a finding and not the end of the process.
struct Probe {
  ManagerFunctions manager;
  uint32_t caller;
  std::vector<Break>* breaks;
  const char* step = "";  // what ran when a fault came
};

void Found(Probe& probe, const char* label, const std::string& where, const std::string& found) {
  probe.breaks->push_back({label, "manager " + where, found, probe.caller});
}

// A block from obtain(size), written whole with `fill`; null after a finding.
unsigned char* Obtain(Probe& probe, int32_t size, unsigned char fill) {
  const std::string where = "obtain(" + std::to_string(size) + ")";
  probe.step = "writing the block of obtain";
  auto* block = static_cast<unsigned char*>(probe.manager.obtain(size));
  const auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  if (block == nullptr) {
    Found(probe, "M3", where, "gave null with memory to spare");
    return nullptr;
  }
  if (at % kBlockAlignment != 0) {
    Found(probe, "M3", where, "gave " + HexCode(at) + ", not on a 4-byte boundary");
  }
  std::memset(block, fill, static_cast<std::size_t>(size));
  return block;
}

void Free(Probe& probe, void* block) {
  probe.step = "free";
  const int32_t answer = probe.manager.free(block);
  if (answer != 0) {
    Found(probe, "M4",
          "free(" + HexCode(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block))) + ")",
          "gave " + std::to_string(answer) + " for a block it gave");
  }
}

// Resizes `block` (whose first `kept` bytes are `fill`) to `size` bytes;
// the new block, or null after a finding (the old one then freed).
unsigned char* Resize(Probe& probe, unsigned char* block, int32_t kept, int32_t size,
                      unsigned char fill) {
  const std::string where =
      "resize(" + std::to_string(kept) + " bytes, " + std::to_string(size) + ")";
  probe.step = "reading the block of resize";
  auto* moved = static_cast<unsigned char*>(probe.manager.resize(block, size));
  if (moved == nullptr) {
    Found(probe, "M5", where, "gave null with memory to spare");
    Free(probe, block);
    return nullptr;
  }
  const auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(moved));
  if (at % kBlockAlignment != 0) {
    Found(probe, "M5", where, "gave " + HexCode(at) + ", not on a 4-byte boundary");
  }
  const int32_t compared = kept < size ? kept : size;
  for (int32_t i = 0; i < compared; ++i) {
    if (moved[i] != fill) {
      Found(probe, "M5", where,
            "changed byte " + std::to_string(i) + " of the " + std::to_string(compared) +
                " it keeps");
      break;
    }
  }
  probe.step = "writing the block of resize";
  std::memset(moved, fill, static_cast<std::size_t>(size));
  return moved;
}

void RunProbe(void* context) noexcept {
  auto& probe = *static_cast<Probe*>(context);
  try {
    // A record's size, a small and a large block; each grown past a page
    // and shrunk again, as the writer's playlist text is.
    constexpr int32_t kSizes[] = {10, 1, 70000};
    unsigned char fill = 0xA5;
    // The first wrong answer ends the probe: the manager is not to be
    // trusted with more.
    for (const int32_t size : kSizes) {
      unsigned char* block = Obtain(probe, size, fill);
      if (!probe.breaks->empty()) return;
      block = Resize(probe, block, size, size * 2 + 5000, fill);
      if (!probe.breaks->empty()) return;
      block = Resize(probe, block, size * 2 + 5000, size, fill);
      if (!probe.breaks->empty()) return;
      Free(probe, block);
      if (!probe.breaks->empty()) return;
      fill = static_cast<unsigned char>(fill + 0x11);
    }
  } catch (...) {
    Found(probe, "M3", "probe", "the validator ran out of memory while it probed");
  }
}

}  // namespace

Publication CheckPublication(const char* label, const char* when) {
  Publication result;
  const auto add = [&](const std::string& found) {
    result.breaks.push_back(
        {label, std::string(when) + ": manager record at " + HexCode(abi::kSharedManagerPlace),
         found, 0});
  };
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(Place(), &region, sizeof region) != sizeof region ||
      region.State != MEM_COMMIT) {
    add("nothing is published (the page is not committed)");
    return result;
  }
  const DWORD access = region.Protect & 0xFFu;
  if (region.AllocationBase != Place() || (region.Protect & PAGE_GUARD) != 0 ||
      access == PAGE_NOACCESS || access == PAGE_EXECUTE) {
    add("the page is no published record (allocation base " +
        HexCode(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(region.AllocationBase))) +
        ", protection " + util::HexCode(region.Protect) + ")");
    return result;
  }
  SharedManagerRecord record;
  std::memcpy(&record, Place(), sizeof record);
  const struct {
    const char* field;
    uint32_t value;
    uint32_t expected;
  } words[] = {{"signature", record.Signature, abi::kSharedManagerSignature},
               {"version", record.Version, abi::kSharedManagerVersion},
               {"own address", record.Self, abi::kSharedManagerPlace}};
  bool joined = true;
  for (const auto& word : words) {
    if (word.value != word.expected) {
      add("the " + std::string(word.field) + " is " + HexCode(word.value) + ", not " +
          HexCode(word.expected));
      joined = false;
    }
  }
  const struct {
    const char* name;
    uint32_t address;
  } functions[] = {{"obtain", record.Obtain}, {"free", record.Free}, {"resize", record.Resize}};
  for (const auto& function : functions) {
    if (!IsCode(function.address)) {
      add(std::string(function.name) + " is " + HexCode(function.address) + ", which is no code");
      joined = false;
    }
  }
  if (access != PAGE_READONLY) {
    add("the page is left writable (protection " + HexCode(region.Protect) +
        "), which the last step of publishing makes read-only");
  }
  result.usable = joined;
  return result;
}

std::vector<Break> ProbeManager(uint32_t caller) {
  std::vector<Break> breaks;
  Probe probe{Published(), caller, &breaks};
  host::CaughtException caught;
  if (host::RunGuarded(&RunProbe, &probe, host::kEveryException, &caught)) {
    breaks.push_back({"M3", "manager",
                      std::string("faulted (exception ") + HexCode(caught.code) + ") " + probe.step,
                      caller});
  }
  return breaks;
}

}  // namespace jek::validator
