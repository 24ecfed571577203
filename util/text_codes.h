/* SPDX-License-Identifier: MIT */
// Conversions between the texts a host meets: UTF-8 (messages, file names of
// a command line), UTF-16 (the Windows API) and 8-bit code pages (the
// plug-in's texts are in the ANSI code page).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jek::util {

// Every conversion here throws nothing but std::bad_alloc.

// A UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// `bytes` in code page `code_page` (CP_ACP for the plug-in's texts) as UTF-8;
// bytes the code page does not define become U+FFFD.
std::string ToUtf8(std::string_view bytes, uint32_t code_page);

// `bytes` in code page `code_page` as UTF-16; bytes the code page does not
// define become U+FFFD.
std::wstring Widen(std::string_view bytes, uint32_t code_page);

// A UTF-8 text as UTF-16 (invalid sequences become U+FFFD).
std::wstring Utf8ToWide(std::string_view utf8);

// A UTF-16 text in the ANSI code page, with every character that the code
// page cannot hold replaced by '?' (no best-fit look-alikes are taken);
// `*replaced` tells whether any was.
std::string WideToAnsiReplacing(std::wstring_view wide, bool* replaced);

// The number of the ANSI code page (GetACP).
uint32_t AnsiCodePage() noexcept;

}  // namespace jek::util
