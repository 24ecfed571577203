// The fourteen functions that the host calls by name.
//
// Exported through JEK_PL_M3U.def alone, by undecorated name with a fixed
// ordinal; docs/abi.md describes the contract for hosts in any language. Every
// function is stdcall: one 32-bit stack slot per argument, removed by the
// callee. An 8-bit argument is the low byte of its slot. A text argument is a
// host string value; an out text is the address of the caller's variable,
// which must hold a valid value. Errors leave as the structured exception of
// abi/shared_abi.h, never as a C++ exception.
#pragma once

#include <cstdint>

#include "core/host_string.h"

// The calling convention of every export (the host's, stdcall).
#define JEK_API __stdcall

extern "C" {

// Ordinal 1, 0 bytes. Gives Duration.
int32_t JEK_API JEK_PL_Time() noexcept;

// Ordinal 2, 20 bytes. Sets Duration to `duration`; the text is held for the
// call and otherwise ignored, like the three plain words.
void JEK_API JEK_PL_PlayLitsInfo(uint32_t ignored1, int32_t duration, uint32_t ignored3,
                                 uint32_t ignored4, jek::HostString ignored_text) noexcept;

// Ordinal 3, 4 bytes. Stores a fresh copy of the one-line description.
// Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_DllInfo(jek::HostString* out) noexcept;

// Ordinal 4, 4 bytes. Stores a new reference to SaveText (null when empty).
// Raises EInvalidPointer when the old value's free is refused.
void JEK_API JEK_PL_OutSave(jek::HostString* out) noexcept;

// Ordinal 5, 16 bytes. Appends one entry to SaveText. Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_InSave(uint32_t ignored, jek::HostString path, jek::HostString title,
                           jek::HostString ext) noexcept;

// Ordinal 6, 8 bytes. Stores "*.M3U" when the low byte of `format` is 1;
// otherwise leaves the variable alone. Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_Ext(jek::HostString* out, uint32_t format) noexcept;

// Ordinal 7, 4 bytes. Stores a fresh copy of the about text. Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_About(jek::HostString* out) noexcept;

// Ordinal 8, 0 bytes. Gives 1, the number of formats, in the low byte of EAX.
uint8_t JEK_API JEK_PL_Count() noexcept;

// Ordinal 9, 8 bytes. Stores "Winamp PlayList" when the low byte of `format`
// is 1; otherwise leaves the variable alone. Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_ExtInfo(jek::HostString* out, uint32_t format) noexcept;

// Ordinal 10, 4 bytes. Stores a fresh copy of the information text.
// Raises EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_Info(jek::HostString* out) noexcept;

// Ordinal 11, 4 bytes. Empties OutPath, OutTitle and SaveText; Duration -1.
// Raises EInvalidPointer when a free is refused.
void JEK_API JEK_PL_Clear(uint32_t ignored) noexcept;

// Ordinal 12, 4 bytes. Stores a new reference to OutTitle (null when empty).
// Raises EInvalidPointer when the old value's free is refused.
void JEK_API JEK_PL_Out_2(jek::HostString* out) noexcept;

// Ordinal 13, 4 bytes. Stores a new reference to OutPath (null when empty).
// Raises EInvalidPointer when the old value's free is refused.
void JEK_API JEK_PL_Out_1(jek::HostString* out) noexcept;

// Ordinal 14, 20 bytes. Reads one playlist line. Raises EConvertError for an
// "#EXTINF:" duration that is not an integer, EOutOfMemory / EInvalidPointer.
void JEK_API JEK_PL_In(uint32_t ignored, jek::HostString line, jek::HostString ext,
                       uint32_t strip_ext, uint32_t use_ext_inf) noexcept;

}  // extern "C"
