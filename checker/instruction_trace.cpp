// SPDX-License-Identifier: MIT
#include "checker/instruction_trace.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "checker/check_memory.h"
#include "checker/locked_instruction.h"
#include "host/guarded_stdcall.h"
#include "host/host_text.h"
#include "host/windows_api.h"

namespace jek::check {
namespace {

constexpr uint32_t kTrapFlag = 0x100;
// Instructions of the check's own code between setting the flag and the
// export's first instruction: a few dozen; more means the call never came.
constexpr int64_t kMaxStepsBeforeEntry = 10000;

uint32_t Address(const void* p) noexcept {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

uint32_t ExportAddress(const char* module, const char* name) noexcept {
  HMODULE handle = GetModuleHandleA(module);
  return handle == nullptr ? 0
                           : Address(reinterpret_cast<const void*>(GetProcAddress(handle, name)));
}

// What the handler works on while a trace runs. The handler must not
// allocate: the export may be stepped inside the C runtime's heap, which the
// handler's thread would enter again. Everything is sized before the steps.
struct TraceState {
  bool active = false;
  DWORD thread = 0;
  uint32_t function = 0;
  bool entered = false;
  int64_t steps_before_entry = 0;
  uint32_t entry_esp = 0;
  uint32_t return_address = 0;
  uint32_t previous_eip = 0;  // the instruction that runs before the next step
  std::span<const char* const> watched;
  std::vector<int32_t> counts;
  std::vector<bool> alive;
  CallTrace* trace = nullptr;
  uint32_t raise_functions[2] = {};
};

TraceState g_state;

int32_t CountOf(const char* record) noexcept {
  int32_t count = 0;
  std::memcpy(&count, host::BlockOf(record), sizeof count);
  return count;
}

// The bytes from `address` on, as many of 15 as lie in committed memory.
std::array<uint8_t, 15> CodeBytes(uint32_t address) noexcept {
  std::array<uint8_t, 15> bytes{};
  std::size_t readable = bytes.size();
  const uint32_t page_end = (address | 0xFFFu) + 1;
  if (page_end - address < readable) {
    MEMORY_BASIC_INFORMATION next{};
    if (VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(page_end)), &next,
                     sizeof next) == 0 ||
        next.State != MEM_COMMIT || (next.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0) {
      readable = page_end - address;
    }
  }
  std::memcpy(bytes.data(), reinterpret_cast<const void*>(static_cast<uintptr_t>(address)),
              readable);
  return bytes;
}

void Record(const TraceEvent& event) noexcept {
  CallTrace& trace = *g_state.trace;
  if (trace.events.size() == trace.events.capacity()) {
    trace.events_lost = true;
    return;
  }
  trace.events.push_back(event);  // within the capacity: no allocation
}

// Records every watched count that the instruction at `address` changed.
void CompareCounts(uint32_t address) noexcept {
  for (std::size_t i = 0; i < g_state.watched.size(); ++i) {
    if (!g_state.alive[i]) continue;
    const int32_t now = CountOf(g_state.watched[i]);
    if (now == g_state.counts[i]) continue;
    TraceEvent event{TraceEvent::Kind::kCountChange, address};
    event.record = i;
    event.before = g_state.counts[i];
    event.after = now;
    event.bytes = CodeBytes(address);
    event.locked = IsBusLocked(event.bytes);
    Record(event);
    g_state.counts[i] = now;
  }
}

// After a call of the manager: a record it freed is watched no longer, and
// the others are read again.
void ReadCountsAgain() noexcept {
  const CheckMemory& memory = CheckMemory::Instance();
  for (std::size_t i = 0; i < g_state.watched.size(); ++i) {
    if (!g_state.alive[i]) continue;
    g_state.alive[i] = memory.Owns(host::BlockOf(g_state.watched[i]));
    if (g_state.alive[i]) g_state.counts[i] = CountOf(g_state.watched[i]);
  }
}

// Makes the call of the manager that `context` is about to make, as a stdcall
// callee would: EAX the result, the return address and the arguments popped.
// False when the instruction at EIP is no entry of the manager.
bool CallManager(CONTEXT& context) noexcept {
  const host::MemoryFunctions& manager = CheckMemory::Functions();
  const auto* stack = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(context.Esp));
  const auto pointer = [](uint32_t word) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
  };
  uint32_t arguments = 0;
  if (context.Eip == Address(reinterpret_cast<const void*>(manager.obtain))) {
    context.Eax = Address(manager.obtain(static_cast<int32_t>(stack[1])));
    arguments = 1;
  } else if (context.Eip == Address(reinterpret_cast<const void*>(manager.free))) {
    context.Eax = static_cast<uint32_t>(manager.free(pointer(stack[1])));
    arguments = 1;
  } else if (context.Eip == Address(reinterpret_cast<const void*>(manager.resize))) {
    context.Eax = Address(manager.resize(pointer(stack[1]), static_cast<int32_t>(stack[2])));
    arguments = 2;
  } else {
    return false;
  }
  Record({TraceEvent::Kind::kManagerCall, stack[0]});
  context.Eip = stack[0];
  context.Esp += 4 * (1 + arguments);
  ReadCountsAgain();
  return true;
}

LONG Step(CONTEXT& context) noexcept {
  context.EFlags |= kTrapFlag;
  return EXCEPTION_CONTINUE_EXECUTION;
}

LONG Stop(CONTEXT& context, TraceEnd end) noexcept {
  context.EFlags &= ~kTrapFlag;
  g_state.active = false;
  g_state.trace->end = end;
  return EXCEPTION_CONTINUE_EXECUTION;
}

LONG CALLBACK OnStep(EXCEPTION_POINTERS* pointers) {
  if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP || !g_state.active ||
      GetCurrentThreadId() != g_state.thread) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  CONTEXT& context = *pointers->ContextRecord;
  if (!g_state.entered) {
    if (context.Eip != g_state.function) {
      if (++g_state.steps_before_entry > kMaxStepsBeforeEntry) {
        return Stop(context, TraceEnd::kLeft);
      }
      return Step(context);
    }
    g_state.entered = true;
    g_state.entry_esp = context.Esp;
    g_state.return_address =
        *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(context.Esp));
    for (std::size_t i = 0; i < g_state.watched.size(); ++i) {
      g_state.counts[i] = CountOf(g_state.watched[i]);
    }
    g_state.previous_eip = context.Eip;
    return Step(context);
  }
  CallTrace& trace = *g_state.trace;
  ++trace.steps;
  CompareCounts(g_state.previous_eip);
  if (context.Esp > g_state.entry_esp) {
    return Stop(context,
                context.Eip == g_state.return_address ? TraceEnd::kReturned : TraceEnd::kLeft);
  }
  if (std::find(std::begin(g_state.raise_functions), std::end(g_state.raise_functions),
                context.Eip) != std::end(g_state.raise_functions)) {
    return Stop(context, TraceEnd::kRaised);
  }
  if (trace.steps > kMaxTracedSteps) return Stop(context, TraceEnd::kTooLong);
  CallManager(context);
  g_state.previous_eip = context.Eip;
  return Step(context);
}

// The handler, registered for the length of a trace.
class StepHandler {
 public:
  StepHandler() : handle_(AddVectoredExceptionHandler(1, &OnStep)) {
    if (handle_ == nullptr) throw std::runtime_error("cannot add the single-step handler");
  }
  StepHandler(const StepHandler&) = delete;
  StepHandler& operator=(const StepHandler&) = delete;
  ~StepHandler() {
    g_state.active = false;
    RemoveVectoredExceptionHandler(handle_);
  }

 private:
  void* handle_;
};

// Sets the trap flag: the processor raises the single-step exception after
// the instruction that follows, and the handler sets it again from there.
inline void SetTrapFlag() noexcept {
  __asm__ volatile("pushfl\n\torl $0x100, (%%esp)\n\tpopfl" ::: "memory", "cc");
}

}  // namespace

CallTrace TraceCall(const void* function, const uint32_t* words, uint32_t count,
                    std::span<const char* const> watched) {
  CallTrace trace;
  trace.events.reserve(kMaxTraceEvents);
  g_state = TraceState{};
  g_state.thread = GetCurrentThreadId();
  g_state.function = Address(function);
  g_state.watched = watched;
  g_state.counts.assign(watched.size(), 0);
  g_state.alive.assign(watched.size(), true);
  g_state.trace = &trace;
  g_state.raise_functions[0] = ExportAddress("kernel32.dll", "RaiseException");
  g_state.raise_functions[1] = ExportAddress("ntdll.dll", "RtlRaiseException");
  const StepHandler handler;
  host::StdcallOutcome outcome;
  g_state.active = true;
  SetTrapFlag();
  const bool raised = host::CallStdcallGuarded(function, words, count, &outcome, &trace.caught);
  g_state.active = false;
  if (raised) trace.end = TraceEnd::kRaised;
  return trace;
}

}  // namespace jek::check
