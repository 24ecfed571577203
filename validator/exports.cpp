// SPDX-License-Identifier: MIT
// The fourteen exports, made from abi/export_list.h: each passes its
// argument slots, read from its own stack frame, and its return address to
// ValidatedCall. The parameters are named only for the list's sake. And the
// validator's mark (stand_in_mark.h), which only a validator exports.
#include <cstdint>

#include "host/plugin_exports.h"
#include "validator/stand_in_mark.h"
#include "validator/validated_call.h"

// What the mark says to one who reads it.
extern "C" __attribute__((used)) const char JEK_VALIDATOR_MARK[] =
    "JEK_PL_M3U validator: it passes its calls on to the plug-in";

#pragma GCC diagnostic ignored "-Wunused-parameter"

// The argument slots of a stdcall function lie above its frame pointer, past
// the saved frame pointer and the return address; __builtin_frame_address
// gives the export a frame pointer.
// NOLINTBEGIN(bugprone-macro-parentheses, misc-unused-parameters): a type and a parameter
// list, whose names only the list uses
#define JEK_VALIDATED_EXPORT(name, ordinal, argument_bytes, result, parameters)           \
  extern "C" __attribute__((noinline)) result __stdcall JEK_PL_##name parameters {        \
    return jek::validator::ValidatedCall<(ordinal)-1>(                                    \
        decltype(jek::host::PluginExports::name){},                                       \
        static_cast<const uint32_t*>(__builtin_frame_address(0)) + 2,                     \
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))); \
  }
JEK_PLUGIN_EXPORTS(JEK_VALIDATED_EXPORT)
// NOLINTEND(bugprone-macro-parentheses, misc-unused-parameters)
#undef JEK_VALIDATED_EXPORT
