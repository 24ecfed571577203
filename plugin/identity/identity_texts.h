/* SPDX-License-Identifier: MIT */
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

// The texts themselves (Windows-1251 bytes), for the functions and for tests:
// the one-line description of the plug-in, the file pattern and description
// of its format, the credits (trademark, copyright, library name, version)
// and the contact text (the format supported, the maker's site and e-mail).
std::string_view PluginDescriptionText() noexcept;
std::string_view FormatPatternText() noexcept;
std::string_view FormatDescriptionText() noexcept;
std::string_view CreditsText() noexcept;
std::string_view ContactText() noexcept;

void StorePluginDescription(HostString* out);
void StoreCredits(HostString* out);
void StoreContact(HostString* out);

// Store the file pattern / the description of format `format` when its low
// byte is 1, the one format there is; for any other value the variable is not
// touched.
void StoreFormatPattern(HostString* out, uint32_t format);
void StoreFormatDescription(HostString* out, uint32_t format);

// The number of formats the plug-in handles.
constexpr uint8_t FormatCount() noexcept { return 1; }

}  // namespace jek
