// SPDX-License-Identifier: MIT
#include "validator/report.h"

#include <string>

#include "host/plugin.h"
#include "host/windows_api.h"
#include "util/code_location.h"
#include "util/environment.h"
#include "util/text_codes.h"

namespace jek::validator {
namespace {

// JEK_VALIDATOR_LOG; unset or empty, JEK_PL_M3U.validator.log in the folder
// of TEMP; empty when TEMP names none.
std::wstring LogPath() {
  std::wstring path = jek::util::EnvironmentVariable(L"JEK_VALIDATOR_LOG");
  if (!path.empty()) return path;
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return {};
  return std::wstring(folder, length) + L"JEK_PL_M3U.validator.log";
}

// Why a file cannot be opened or made, in words.
std::string OpenFailure(DWORD code) {
  switch (code) {
    case ERROR_PATH_NOT_FOUND:
      return "its folder does not exist";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return "access is denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "another program holds it";
    default:
      break;
  }
  return "Windows error " + std::to_string(code) + " (" + host::SystemErrorText(code) + ")";
}

// The text on standard error and on the debugger's output.
void Say(const std::string& whole) noexcept {
  DWORD written = 0;
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    WriteFile(error, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
  }
  OutputDebugStringA(whole.c_str());
}

// Appends the text to the log; the Windows error when it cannot.
DWORD AppendToLog(const std::wstring& path, const std::string& whole) noexcept {
  HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(log, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
  const DWORD code = wrote && written == whole.size() ? ERROR_SUCCESS : GetLastError();
  CloseHandle(log);
  return code;
}

// Says the line and appends it to the log: each line whole, with one write
// each, so that lines of several threads or processes never mix.
void WriteLine(const std::string& line) noexcept {
  try {
    const std::string whole = "validator: " + line + "\n";
    Say(whole);
    const std::wstring path = LogPath();
    const DWORD code = path.empty() ? ERROR_PATH_NOT_FOUND : AppendToLog(path, whole);
    if (code != ERROR_SUCCESS) {
      Say("validator: note: the line above is missing from the log " + util::WideToUtf8(path) +
          ", which cannot be written: " + OpenFailure(code) + "\n");
    }
  } catch (...) {
    // Out of memory while reporting: the break goes unsaid, the run goes on.
  }
}

}  // namespace

std::optional<std::string> LogProblem() {
  const std::wstring path = LogPath();
  if (path.empty()) {
    return std::string(
        "there is no folder for the log: TEMP names none (JEK_VALIDATOR_LOG can "
        "name a log)");
  }
  const std::string cannot = "the log " + util::WideToUtf8(path) + " cannot be written: ";
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return cannot + "it is a folder";
    HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return cannot + OpenFailure(GetLastError());
    CloseHandle(log);
    return std::nullopt;
  }
  // Not there yet: a file of this process's own made beside it, and gone
  // when its handle is closed, shows that the log can be made there.
  const std::wstring probe = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".probe";
  HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (made == INVALID_HANDLE_VALUE) return cannot + OpenFailure(GetLastError());
  CloseHandle(made);
  return std::nullopt;
}

std::optional<std::string> NotesSettingProblem() {
  const std::wstring value = jek::util::EnvironmentVariable(L"JEK_VALIDATOR_NOTES");
  if (value.empty() || value == L"0" || value == L"1") return std::nullopt;
  return "JEK_VALIDATOR_NOTES is \"" + util::WideToUtf8(value) +
         "\", which is not understood, so the notes stay off: 1 turns them on, 0 or nothing "
         "leaves them off";
}

void Report(const Break& broken) noexcept {
  try {
    std::string line = std::string("[") + broken.label + "] " + broken.where + ": " + broken.found;
    if (broken.caller != 0) line += " -- caller " + util::CodeLocation(broken.caller);
    WriteLine(line);
  } catch (...) {
  }
}

void Note(const std::string& text) noexcept {
  try {
    WriteLine("note: " + text);
  } catch (...) {
  }
}

void Tell(const std::string& text) noexcept {
  try {
    Say("validator: note: " + text + "\n");
  } catch (...) {
  }
}

void TellWhenAsked(const std::string& text) noexcept {
  try {
    if (jek::util::EnvironmentVariable(L"JEK_VALIDATOR_NOTES") == L"1") Tell(text);
  } catch (...) {
  }
}

void Stop() noexcept {
  TerminateProcess(GetCurrentProcess(), kStopStatus);
  for (;;) Sleep(INFINITE);  // (TerminateProcess of the own process does not return)
}

}  // namespace jek::validator
