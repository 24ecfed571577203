/* SPDX-License-Identifier: MIT */
// What a string value (docs/abi.md [S1]) in a host's slot or variable looks
// like, read under a structured-exception guard: null, a constant in
// read-only memory, a whole record with a sane count, or what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jek::validator {

// More holders than any host keeps: a count above it is garbage, not a record.
inline constexpr int32_t kMostHolders = 1 << 30;

struct RecordHeader {
  int32_t ref_count;
  int32_t length;
};

// The two words before `value`, when they can be read.
std::optional<RecordHeader> ReadHeader(const char* value) noexcept;

// What is wrong with a value that is no string value.
struct ValueFault {
  // Of the value, whose address the line gives before it: "its header at
  // 0x0040A000 has RefCount 0", "no 0 byte follows its 5 characters", and
  // where it lies when that is a module's image, as a plain C string does.
  std::string why;
  // A readable header whose RefCount is below 0 and no constant's: what
  // giving up a record more often than it was held leaves.
  bool count_below_zero = false;
};

// What is wrong with `value`, or nothing when it is null, a constant or a
// record.
std::optional<ValueFault> ValueProblem(const char* value);

// Reads the variable `out` points at; false when it cannot be read.
bool ReadVariable(char* const* out, char** value) noexcept;

}  // namespace jek::validator
