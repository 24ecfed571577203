// SPDX-License-Identifier: MIT
#include "tools/plhost/progress_line.h"

#include <string_view>

#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "util/console.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// Keeps one status line on the standard error console, rewritten in place after a carriage return.
// Update and UpdateWith both pass through Due, which limits how often Show writes. The widest text
// shown so far is kept, so that shorter texts and the destructor can blank all of it.
constexpr uint64_t kDelayMs = 1000;
constexpr uint64_t kEveryMs = 200;

void ShowOnConsole(std::wstring_view text) {
  DWORD written = 0;
  WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

std::string Megabytes(uint64_t bytes) { return std::to_string(bytes / 1000000) + " MB"; }

}  // namespace

ProgressLine::ProgressLine(std::string what, uint64_t total, ProgressMode mode)
    : what_(std::move(what)),
      total_(total),
      shows_(mode != ProgressMode::kNever && util::IsConsole(GetStdHandle(STD_ERROR_HANDLE))),
      next_ms_(GetTickCount64() + (mode == ProgressMode::kAuto ? kDelayMs : 0)) {}

ProgressLine::~ProgressLine() {
  if (shown_width_ == 0) return;
  ShowOnConsole(L"\r" + std::wstring(shown_width_, L' ') + L"\r");
  SetTransientLine(0);
}

// A true result uses up the turn, so ask only when about to show. The next turn counts from now:
// after a long pause there is one update, not a burst.
bool ProgressLine::Due() noexcept {
  if (!shows_) return false;
  const uint64_t now = GetTickCount64();
  if (now < next_ms_) return false;
  next_ms_ = now + kEveryMs;
  return true;
}

void ProgressLine::Update(uint64_t bytes, int64_t lines) noexcept {
  if (!Due()) return;
  try {
    std::string detail = std::to_string(lines) + " lines";
    // Besides leaving out an unknown size, this keeps the division from a zero total. Figures
    // round down: 1500000 of 4000000 bytes gives "1 MB of 4 MB (37%)".
    if (total_ != 0) {
      detail += ", " + Megabytes(bytes) + " of " + Megabytes(total_) + " (" +
                std::to_string(bytes * 100 / total_) + "%)";
    }
    Show(detail);
  } catch (...) {
    // Progress is a courtesy: without memory for it, the work goes on.
  }
}

void ProgressLine::UpdateWith(const std::string& detail) noexcept {
  if (Due()) Show(detail);
}

void ProgressLine::Show(const std::string& detail) noexcept {
  try {
    std::wstring wide = util::Utf8ToWide("plhost: " + what_ + ": " + detail);
    const std::size_t width = wide.size();
    // After a text of 40 units, one of 35 gets 5 spaces, or the old end would stay visible.
    if (width < shown_width_) wide.append(shown_width_ - width, L' ');
    ShowOnConsole(L"\r" + wide);
    shown_width_ = std::max(shown_width_, width);
    SetTransientLine(shown_width_);
  } catch (...) {
    // Progress is a courtesy: without memory for it, the work goes on.
  }
}

}  // namespace jek::plhost
