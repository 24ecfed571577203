/* SPDX-License-Identifier: MIT */
// Keeps a benchmark's result alive: the compiler would otherwise drop the
// computation of a value that nothing reads.
#pragma once

namespace jek::wine_bench {

// Makes the compiler compute `value` into a register, as if something read
// it there. Never throws.
template <class Value>
void KeepValue(Value value) noexcept {
  __asm__ volatile("" : : "r"(value));
}

}  // namespace jek::wine_bench
