// The identification functions: fixed texts and the number of formats.
//
// Each text function stores a fresh copy of its constant in the caller's
// variable (the old value is released). Throws OutOfMemory / InvalidPointer
// from the memory manager; no argument value makes a call fail.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/host_string.h"

namespace jek {

// The texts themselves (Windows-1251 bytes), for the functions and for tests.
std::string_view DllInfoText() noexcept;
std::string_view FormatPatternText() noexcept;
std::string_view FormatDescriptionText() noexcept;
std::string_view AboutText() noexcept;
std::string_view InfoText() noexcept;

void DllInfo(HostString* out);
void About(HostString* out);
void Info(HostString* out);

// Store "*.M3U" / "Winamp PlayList" when the low byte of `format` is 1; for any
// other value the variable is not touched.
void Ext(HostString* out, uint32_t format);
void ExtInfo(HostString* out, uint32_t format);

// The number of formats the plug-in handles.
constexpr uint8_t Count() noexcept { return 1; }

}  // namespace jek
