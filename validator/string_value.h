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

// Why `value` is no valid string value ("no readable record at 0x0040A000",
// "RefCount 0"), or nothing when it is null, a constant or a record.
std::optional<std::string> ValueProblem(const char* value);

// Reads the variable `out` points at; false when it cannot be read.
bool ReadVariable(char* const* out, char** value) noexcept;

}  // namespace jek::validator
