/* SPDX-License-Identifier: MIT */
// Text operations of the reading and writing rules that the plug-in itself
// does not need in this form: its reader finds what it needs of a line in one
// pass (reader/line_scan.h), its extension test lower-cases four bytes on the
// stack (IsM3uExtension) and its writer appends in place (AppendPartsGrowing).
// Tests use them to state the rules and to check the plug-in's faster paths
// against; they run on the plug-in's own byte search, manager and services.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/host_string.h"

namespace jek::testing {

// Position (1-based) of the first occurrence of `pattern` in `s`; 0 when
// absent or when either text is empty. Overlapping candidates are found
// ('aab' in 'aaab' is 2). Searches with FindByte. Never throws.
int32_t TextPos(std::string_view pattern, std::string_view s) noexcept;

// A new record with the bytes of `s` lower-cased by the installed service;
// null for the empty text. Throws OutOfMemory.
HostString TextLower(std::string_view s);

// The variable holds `parts` joined in order, in a new record (any part may
// be the variable's own). A single non-empty part is assigned. Throws
// OutOfMemory (the variable is then unchanged) / InvalidPointer (freeing the
// old value; the variable then holds the joined text).
void Concat(HostString* v, std::initializer_list<HostString> parts);

}  // namespace jek::testing
