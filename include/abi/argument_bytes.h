/* SPDX-License-Identifier: MIT */
// The bytes of arguments a stdcall function removes from the stack, told from
// its type, so that a static_assert can hold a function to the argument bytes
// of abi/export_list.h.
#pragma once

#include <cstdint>

namespace jek::abi {

// Each argument takes whole 32-bit stack slots: an 8-bit argument one slot.
template <class R, class... A>
constexpr uint32_t StdcallArgumentBytes(R(__stdcall*)(A...)) noexcept {
  // The size of each argument's type, a pointer's among them, is what its slots hold.
  return (0u + ... +
          static_cast<uint32_t>((sizeof(A) + 3) / 4 * 4));  // NOLINT(bugprone-sizeof-expression)
}

}  // namespace jek::abi
