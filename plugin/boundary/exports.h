/* SPDX-License-Identifier: MIT */
// The fourteen functions that the host calls by name.
//
// Exported through the .def file made from abi/export_list.h alone, by undecorated name with
// the list's ordinal; docs/abi.md describes the contract for hosts in any language. Every
// function is stdcall: one 32-bit stack slot per argument, removed by the callee. An 8-bit
// argument is the low byte of its slot. A text argument is a host string value; an out text is
// the address of the caller's variable, which must hold a valid value. Errors leave as the
// structured exception of abi/shared_abi.h, never as a C++ exception.
#pragma once

#include <cstdint>

#include "abi/argument_bytes.h"
#include "abi/export_list.h"
#include "core/host_string.h"

// The calling convention of every export (the host's, stdcall).
#define JEK_API __stdcall

extern "C" {

// Gives Duration.
int32_t JEK_API JEK_PL_Time() noexcept;

// Sets Duration to `duration`; the text is held for the
// call and otherwise ignored, like the three plain words.
void JEK_API JEK_PL_PlayLitsInfo(uint32_t ignored1, int32_t duration, uint32_t ignored3,
                                 uint32_t ignored4, jek::HostString ignored_text) noexcept;

// Stores a fresh copy of the one-line description.
// Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_DllInfo(jek::HostString* out) noexcept;

// Stores a new reference to SaveText (null when empty).
// Raises EInvalidPointer when the old value's free is refused.
void JEK_API JEK_PL_OutSave(jek::HostString* out) noexcept;

// Appends one entry to SaveText. Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_InSave(uint32_t ignored, jek::HostString path, jek::HostString title,
                           jek::HostString ext) noexcept;

// Stores "*.M3U" when the low byte of `format` is 1;
// otherwise leaves the variable alone. Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_Ext(jek::HostString* out, uint32_t format) noexcept;

// Stores a fresh copy of the about text. Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_About(jek::HostString* out) noexcept;

// Gives 1, the number of formats, in the low byte of EAX.
uint8_t JEK_API JEK_PL_Count() noexcept;

// Stores "Winamp PlayList" when the low byte of `format`
// is 1; otherwise leaves the variable alone. Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_ExtInfo(jek::HostString* out, uint32_t format) noexcept;

// Stores a fresh copy of the information text.
// Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_Info(jek::HostString* out) noexcept;

// Empties OutPath, OutTitle and SaveText; Duration -1.
// Raises EInvalidPointer when a free is refused.
void JEK_API JEK_PL_Clear(uint32_t ignored) noexcept;

// Stores a new reference to OutTitle (null when empty).
// Raises EInvalidPointer when the old value's free is refused.
void JEK_API JEK_PL_Out_2(jek::HostString* out) noexcept;

// Stores a new reference to OutPath (null when empty).
// Raises EInvalidPointer when the old value's free is refused.
void JEK_API JEK_PL_Out_1(jek::HostString* out) noexcept;

// Reads one playlist line. Raises EConvertError for an
// "#EXTINF:" duration that is not an integer, EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_In(uint32_t ignored, jek::HostString line, jek::HostString ext,
                       uint32_t strip_ext, uint32_t use_ext_inf) noexcept;

}  // extern "C"

// Each function removes the bytes of arguments that the list gives it.
#define JEK_EXPORT_TAKES_LISTED_BYTES(name, ordinal, argument_bytes, result, parameters) \
  static_assert(jek::abi::StdcallArgumentBytes(&JEK_PL_##name) == (argument_bytes),      \
                "JEK_PL_" #name " takes other arguments than abi/export_list.h says");
JEK_PLUGIN_EXPORTS(JEK_EXPORT_TAKES_LISTED_BYTES)
#undef JEK_EXPORT_TAKES_LISTED_BYTES
