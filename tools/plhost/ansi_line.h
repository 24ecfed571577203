/* SPDX-License-Identifier: MIT */
// A line of UTF-8 text turned into the ANSI code page, which the plug-in
// reads and writes, exactly or not at all: for the texts that plhost hands
// to the plug-in to keep (write's entries, adapt's lines), a replaced
// character would be a wrong path or title.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace jek::plhost {

// Why a line has no exact ANSI form, worded for a FILE:LINE: message:
// "bytes that are not UTF-8" or "characters that code page 1252 cannot hold".
struct AnsiLineError {
  std::string message;
};

// `utf8` in the ANSI code page, when every character converts exactly.
// Throws nothing but std::bad_alloc.
std::variant<std::string, AnsiLineError> ExactAnsi(std::string_view utf8);

// Whether `bytes` are well-formed UTF-8 (the empty text is). Never throws.
bool IsUtf8(std::string_view bytes) noexcept;

}  // namespace jek::plhost
