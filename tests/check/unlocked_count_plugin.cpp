// SPDX-License-Identifier: MIT
// A plug-in whose JEK_PL_In takes and gives up a reference on each of its
// texts without the bus lock: with a load and a store (built with
// JEK_COUNT_BY_LOAD_AND_STORE) or with an add that has no LOCK prefix. Another
// thread's change of the same count may fall between the read and the write
// and be lost; the shared-records check must name the instruction on one
// core as on many. The other exports are quiet_exports.cpp's.
#include <cstdint>

namespace {

void ChangeCount(char* text, int32_t delta) {
  if (text == nullptr) return;
  auto* count = reinterpret_cast<int32_t*>(text - 8);
  if (*count < 0) return;  // a constant
#ifdef JEK_COUNT_BY_LOAD_AND_STORE
  __asm__ volatile("movl (%0), %%eax\n\taddl %1, %%eax\n\tmovl %%eax, (%0)"
                   :
                   : "r"(count), "r"(delta)
                   : "eax", "memory", "cc");
#else
  __asm__ volatile("addl %1, (%0)" : : "r"(count), "r"(delta) : "memory", "cc");
#endif
}

}  // namespace

extern "C" {

void __stdcall JEK_PL_In(uint32_t, char* line, char* ext, uint32_t, uint32_t) {
  ChangeCount(line, 1);
  ChangeCount(ext, 1);
  ChangeCount(line, -1);
  ChangeCount(ext, -1);
}

}  // extern "C"
