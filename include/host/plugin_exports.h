/* SPDX-License-Identifier: MIT */
// The functions a playlist plug-in exports (abi/export_list.h), as typed
// stdcall pointers, and the names and ordinals they are exported under.
//
// A text argument is a string value (char*, null for empty); an out text is
// the address of the caller's variable (char**), which must hold a valid
// value before the call. An 8-bit argument travels in the low byte of its
// 32-bit slot and is declared uint32_t here so that a host can put anything
// in the upper bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "abi/argument_bytes.h"
#include "abi/export_list.h"

namespace jek::host {

// One field per export, named as the export without its JEK_PL_ prefix
// (JEK_PL_In is In), in ordinal order.
struct PluginExports {
// A type and a parameter list, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define JEK_EXPORT_FIELD(name, ordinal, argument_bytes, result, parameters) \
  result(__stdcall* name) parameters;
  // NOLINTEND(bugprone-macro-parentheses)
  JEK_PLUGIN_EXPORTS(JEK_EXPORT_FIELD)
#undef JEK_EXPORT_FIELD
};

// Each typed pointer takes the bytes of arguments the list gives it.
#define JEK_FIELD_TAKES_LISTED_BYTES(name, ordinal, argument_bytes, result, parameters) \
  static_assert(abi::StdcallArgumentBytes(decltype(PluginExports::name){}) == (argument_bytes));
JEK_PLUGIN_EXPORTS(JEK_FIELD_TAKES_LISTED_BYTES)
#undef JEK_FIELD_TAKES_LISTED_BYTES

// One export: its name, its ordinal, and the bytes of arguments it removes.
struct ExportSlot {
  const char* name;
  uint16_t ordinal;
  uint32_t argument_bytes;
};

// A term "+1" of the sum below for each export.
// NOLINTNEXTLINE(bugprone-macro-parentheses): a term, not an expression of its own
#define JEK_COUNT_EXPORT(name, ordinal, argument_bytes, result, parameters) +1
inline constexpr std::size_t kExportCount = 0 JEK_PLUGIN_EXPORTS(JEK_COUNT_EXPORT);
#undef JEK_COUNT_EXPORT

// The table in ordinal order, the order of the fields of PluginExports:
// index i describes ordinal i + 1.
inline constexpr std::array<ExportSlot, kExportCount> kExportTable{{
#define JEK_EXPORT_SLOT(name, ordinal, argument_bytes, result, parameters) \
  {"JEK_PL_" #name, ordinal, argument_bytes},
    JEK_PLUGIN_EXPORTS(JEK_EXPORT_SLOT)
#undef JEK_EXPORT_SLOT
}};

// Whether the list gives the ordinals 1, 2, ... in order.
constexpr bool ExportsInOrdinalOrder() noexcept {
  for (std::size_t i = 0; i < kExportTable.size(); ++i) {
    if (kExportTable[i].ordinal != i + 1) return false;
  }
  return true;
}
static_assert(ExportsInOrdinalOrder(), "abi/export_list.h lists the exports in ordinal order");

}  // namespace jek::host
