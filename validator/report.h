/* SPDX-License-Identifier: MIT */
// The validator's report: one line per broken rule, on standard error, on
// the debugger's output and appended to the log file (JEK_VALIDATOR_LOG, or
// JEK_PL_M3U.validator.log in the folder of TEMP). The log is the record a
// maintainer keeps, so it is proved writable before the first line is due:
// a run whose breaks cannot be logged is refused at load, and a line that
// still cannot be appended is followed, where it was written, by a note
// that the log lacks it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jek::validator {

// The exit status of a process the validator stopped.
inline constexpr unsigned kStopStatus = 3;

// What a line says: "[H2] JEK_PL_Out_1 argument 1 (out): the variable holds
// 0xCCCCCCCC, which is no string value: ... -- caller 0x00401234
// (host.exe+0x1234)". `caller` 0 leaves out the caller (a break seen at
// load or unload).
struct Break {
  const char* label;    // "H2"
  std::string where;    // "JEK_PL_Out_1 argument 1 (out)", "load"
  std::string found;    // "the variable holds 0xCCCCCCCC, which is no string value: ..."
  uint32_t caller = 0;  // the return address into the host
};

// Why the log cannot take the report ("Z:\\x.log cannot be written: it is
// a folder"), or none when it can. Creates no file: a run that keeps every
// rule leaves no log.
std::optional<std::string> LogProblem();

// Why the value of JEK_VALIDATOR_NOTES is not understood, or none when it
// is unset, empty, 0 or 1.
std::optional<std::string> NotesSettingProblem();

// Writes the line. Never throws.
void Report(const Break& broken) noexcept;

// Writes "note: ..." the same way: why the validator cannot go on.
void Note(const std::string& text) noexcept;

// Writes "note: ..." to standard error and the debugger's output alone:
// what keeps the log from being written, or a hint; never a break, so
// never in the log.
void Tell(const std::string& text) noexcept;

// Tell, only when JEK_VALIDATOR_NOTES is 1: what the interface allows but a
// maintainer may want to know.
void TellWhenAsked(const std::string& text) noexcept;

// Ends the process at once with kStopStatus: no host code runs after a break
// that the plug-in could not be given safely.
[[noreturn]] void Stop() noexcept;

}  // namespace jek::validator
