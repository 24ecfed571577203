/*
 * Sends text to the standard handles, checking on each call whether a console is behind them. A
 * console gets UTF-16 in one call; a file or a pipe gets the bytes in chunks. ANSI data passes
 * through UTF-8 on its way to a console.
 */
#include "host/plhost/console_output.h"

#include <string>

#include "host/text_codes.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

void WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    // WriteFile may take only part of a chunk, so the loop goes on after the bytes written; a
    // failure or a zero count ends it.
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

// GetConsoleMode fails on a file or a pipe, which makes it the test.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

void WriteText(DWORD which, std::string_view utf8) {
  HANDLE handle = GetStdHandle(which);
  if (IsConsole(handle)) {
    const std::wstring wide = host::Utf8ToWide(utf8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteBytes(handle, utf8);
  }
}

}  // namespace

void WriteOut(std::string_view utf8) { WriteText(STD_OUTPUT_HANDLE, utf8); }
void WriteErr(std::string_view utf8) { WriteText(STD_ERROR_HANDLE, utf8); }

void WriteData(std::string_view bytes) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(handle)) {
    WriteText(STD_OUTPUT_HANDLE, host::ToUtf8(bytes, CP_ACP));
  } else {
    WriteBytes(handle, bytes);
  }
}

}  // namespace jek::plhost
