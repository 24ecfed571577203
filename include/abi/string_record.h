/* SPDX-License-Identifier: MIT */
// The layout of a host string record for C++, by name: the numbers of the C
// header abi/jek_string.h, held to its JekStringHeader. The plug-in's host
// string, the host library's texts and the checker read the layout here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/jek_string.h"

namespace jek::abi {

// The words before the characters, at the start of the record's block.
using StringHeader = JekStringHeader;

// Where the words lie, from the value (the address of the first character).
inline constexpr std::ptrdiff_t kStringRefCountOffset = JEK_STRING_REFCOUNT_OFFSET;
inline constexpr std::ptrdiff_t kStringLengthOffset = JEK_STRING_LENGTH_OFFSET;
// Bytes of the block before the characters.
inline constexpr std::size_t kStringHeaderBytes = JEK_STRING_HEADER_BYTES;
// Bytes a record of n characters needs besides its characters: header and terminator.
inline constexpr int32_t kStringOverhead = JEK_STRING_OVERHEAD;
// The RefCount of a constant record.
inline constexpr int32_t kStringConstant = JEK_STRING_CONSTANT;

static_assert(sizeof(StringHeader) == kStringHeaderBytes);
static_assert(static_cast<std::ptrdiff_t>(offsetof(StringHeader, RefCount)) ==
              static_cast<std::ptrdiff_t>(kStringHeaderBytes) + kStringRefCountOffset);
static_assert(static_cast<std::ptrdiff_t>(offsetof(StringHeader, Length)) ==
              static_cast<std::ptrdiff_t>(kStringHeaderBytes) + kStringLengthOffset);
static_assert(kStringOverhead == static_cast<int32_t>(kStringHeaderBytes) + 1);

}  // namespace jek::abi
