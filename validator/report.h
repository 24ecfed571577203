/* SPDX-License-Identifier: MIT */
// The validator's report: one line per broken rule, on standard error and
// appended to the log file (JEK_VALIDATOR_LOG, or JEK_PL_M3U.validator.log
// in the folder of TEMP).
#pragma once

#include <cstdint>
#include <string>

namespace jek::validator {

// The exit status of a process the validator stopped.
inline constexpr unsigned kStopStatus = 3;

// What a line says: "[H2] JEK_PL_Out_1 argument 1 (out): holds 0xCCCCCCCC, no
// readable record -- caller 0x00401234 (host.exe+0x1234)". `caller` 0 leaves
// out the caller (a break seen at load or unload).
struct Break {
  const char* label;    // "H2"
  std::string where;    // "JEK_PL_Out_1 argument 1 (out)", "load"
  std::string found;    // "holds 0xCCCCCCCC, no readable record"
  uint32_t caller = 0;  // the return address into the host
};

// Writes the line. Never throws.
void Report(const Break& broken) noexcept;

// Writes "note: ..." the same way: why the validator cannot go on.
void Note(const std::string& text) noexcept;

// The same, only when JEK_VALIDATOR_NOTES is 1: what the interface allows
// but a maintainer may want to know.
void NoteWhenAsked(const std::string& text) noexcept;

// Ends the process at once with kStopStatus: no host code runs after a break
// that the plug-in could not be given safely.
[[noreturn]] void Stop() noexcept;

}  // namespace jek::validator
