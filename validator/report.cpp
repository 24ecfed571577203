// SPDX-License-Identifier: MIT
#include "validator/report.h"

#include <string>

#include "host/windows_api.h"
#include "util/code_location.h"
#include "util/environment.h"

namespace jek::validator {
namespace {

std::wstring LogPath() {
  std::wstring path = jek::util::EnvironmentVariable(L"JEK_VALIDATOR_LOG");
  if (!path.empty()) return path;
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return {};
  return std::wstring(folder, length) + L"JEK_PL_M3U.validator.log";
}

// Appends to the file and writes to standard error: each line whole, with
// one write each, so that lines of several threads or processes never mix.
void WriteLine(const std::string& line) noexcept {
  try {
    const std::string whole = "validator: " + line + "\n";
    const auto size = static_cast<DWORD>(whole.size());
    DWORD written = 0;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
      WriteFile(error, whole.data(), size, &written, nullptr);
    }
    const std::wstring path = LogPath();
    if (path.empty()) return;
    HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    WriteFile(log, whole.data(), size, &written, nullptr);
    CloseHandle(log);
  } catch (...) {
    // Out of memory while reporting: the break goes unsaid, the run goes on.
  }
}

}  // namespace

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

void NoteWhenAsked(const std::string& text) noexcept {
  try {
    if (jek::util::EnvironmentVariable(L"JEK_VALIDATOR_NOTES") != L"1") return;
    WriteLine("note: " + text);
  } catch (...) {
  }
}

void Stop() noexcept {
  TerminateProcess(GetCurrentProcess(), kStopStatus);
  for (;;) Sleep(INFINITE);  // (TerminateProcess of the own process does not return)
}

}  // namespace jek::validator
