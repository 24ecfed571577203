// SPDX-License-Identifier: MIT
#include "tools/plhost/console_output.h"

#include <string>

#include "host/windows_api.h"
#include "tools/plhost/buffered_output.h"
#include "util/console.h"
#include "util/quoting.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// Sends UTF-8 text to the two standard streams: output goes through the shared buffer and is
// flushed at once, errors go straight to the handle with control characters escaped. The width
// kept here passes from SetTransientLine to the next WriteErr on a console, which overwrites that
// line with blanks and resets the width to 0.
std::size_t transient_width = 0;

}  // namespace

void SetTransientLine(std::size_t width) noexcept { transient_width = width; }

void WriteOut(std::string_view utf8) {
  StandardOutput().Append(utf8);
  StandardOutput().Flush();
}

void WriteErr(std::string_view message) {
  const std::string shown = util::EscapeControls(message, util::LineFeeds::kKept);
  std::string_view utf8 = shown;
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (util::IsConsole(handle)) {
    std::wstring wide;
    if (transient_width != 0) {
      wide = L"\r" + std::wstring(transient_width, L' ') + L"\r";
      transient_width = 0;
    }
    wide += util::Utf8ToWide(utf8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!utf8.empty()) {
    const DWORD chunk = utf8.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(utf8.size());
    // Moves on by the bytes really written, so a short write continues with the rest; a failure or
    // a write of 0 bytes ends the loop, which could otherwise spin forever.
    if (!WriteFile(handle, utf8.data(), chunk, &written, nullptr) || written == 0) return;
    utf8.remove_prefix(written);
  }
}

std::string ShownName(const std::string& name) { return util::EscapeControls(name); }

std::string Counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace jek::plhost
