// SPDX-License-Identifier: MIT
// Which instructions the shared-records check takes for one bus-locked change
// of a count: those with the LOCK prefix after any other prefixes, and xchg
// with memory; a mov, or an add, inc or xadd without the prefix, is not.
#include "checker/locked_instruction.h"

#include <gtest/gtest.h>

#include <vector>

namespace jek::check {
namespace {

struct Instruction {
  const char* text;
  std::vector<uint8_t> bytes;
  bool locked;
};

const Instruction kInstructions[] = {
    {"lock incl -8(%eax)", {0xF0, 0xFF, 0x40, 0xF8}, true},
    {"lock addl $1, -8(%eax)", {0xF0, 0x83, 0x40, 0xF8, 0x01}, true},
    {"lock xaddl %edx, -8(%eax)", {0xF0, 0x0F, 0xC1, 0x50, 0xF8}, true},
    {"lock cmpxchgl %edx, (%ecx)", {0xF0, 0x0F, 0xB1, 0x11}, true},
    {"lock decw with the operand size first", {0x66, 0xF0, 0xFF, 0x08}, true},
    {"xchgl %edx, -8(%eax)", {0x87, 0x50, 0xF8}, true},
    {"xchgl %edx, %eax (no memory)", {0x87, 0xD0}, false},
    {"movl %edx, -8(%eax)", {0x89, 0x50, 0xF8}, false},
    {"addl $1, -8(%eax)", {0x83, 0x40, 0xF8, 0x01}, false},
    {"incl -8(%eax)", {0xFF, 0x40, 0xF8}, false},
    {"xaddl %edx, -8(%eax)", {0x0F, 0xC1, 0x50, 0xF8}, false},
    {"rep stosl", {0xF3, 0xAB}, false},
    {"nothing", {}, false},
};

TEST(LockedInstruction, TellsBusLockedChangesOfMemory) {
  for (const Instruction& i : kInstructions) {
    EXPECT_EQ(IsBusLocked(i.bytes), i.locked) << i.text;
  }
}

}  // namespace
}  // namespace jek::check
