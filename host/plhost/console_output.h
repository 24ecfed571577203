// Writing plhost's output: UTF-8 text shown correctly on a console, and
// written as it is where the output is a file or a pipe.
#pragma once

#include <string_view>

namespace jek::plhost {

// Writes UTF-8 text to standard output (or error): through WriteConsoleW when
// it is a console, as the bytes themselves otherwise. Never throws but
// std::bad_alloc; a failed write is not reported.
void WriteOut(std::string_view utf8);
void WriteErr(std::string_view utf8);

// Writes data bytes in the ANSI code page (M3U text) to standard output:
// unchanged to a file or a pipe, converted for a console.
void WriteData(std::string_view bytes);

}  // namespace jek::plhost
