/* SPDX-License-Identifier: MIT */
// Writing plhost's output: UTF-8 text shown correctly on a console, and
// written as it is where the output is a file or a pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/quoting.h"

namespace jek::plhost {

// Writes UTF-8 text to standard output through StandardOutput() and flushes
// it. Throws FileError when the write fails, and std::bad_alloc.
void WriteOut(std::string_view utf8);

// Writes UTF-8 text to standard error, its control characters but line
// feeds escaped (EscapeControls): through WriteConsoleW when it is a
// console, as the bytes themselves otherwise. Never throws but
// std::bad_alloc; a failed write is not reported (there is nowhere left to
// report it).
void WriteErr(std::string_view message);

// Names in single quotes as messages show them: 'out.m3u'.
using util::Quoted;

// A file's name as a message shows it, every control character escaped
// (EscapeControls). Throws std::bad_alloc.
std::string ShownName(const std::string& name);

// `n` and the noun that goes with it: "1 entry", "3 entries" (`one`,
// `many`). Throws std::bad_alloc.
std::string Counted(int64_t n, const char* one, const char* many);

// Notes that a line of `width` characters (the progress line) stands
// unfinished on the console of standard error; the next WriteErr clears it
// first, so that a message never lands at its end. 0: none stands.
void SetTransientLine(std::size_t width) noexcept;

}  // namespace jek::plhost
