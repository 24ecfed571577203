// Writing plhost's output: texts in the ANSI code page shown correctly on a
// console, and as UTF-8 where the output is a file or a pipe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jek::plhost {

// `bytes` in code page `code_page` (CP_ACP for the playlist's own texts) as UTF-8.
std::string ToUtf8(std::string_view bytes, uint32_t code_page);

// `bytes` in code page `code_page` as UTF-16.
std::wstring Widen(std::string_view bytes, uint32_t code_page);

// A UTF-16 text as UTF-8.
std::string WideToUtf8(const std::wstring& wide);

// Writes UTF-8 text to standard output (or error): through WriteConsoleW when
// it is a console, as the bytes themselves otherwise.
void WriteOut(std::string_view utf8);
void WriteErr(std::string_view utf8);

// Writes data bytes to standard output unchanged (M3U text for a file).
void WriteData(std::string_view bytes);

}  // namespace jek::plhost
