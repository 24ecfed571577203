/* SPDX-License-Identifier: MIT */
// Progress on long work, for people at a console: one line that says how
// far a job got, rewritten in place and cleared at the end, when standard
// error is a console. When it shows is the ProgressMode's choice; nothing
// at all when standard error is a file or a pipe.
#pragma once

#include <cstdint>
#include <string>

namespace jek::plhost {

// When a job shows its progress line (plhost --progress).
enum class ProgressMode {
  kAuto,    // once the job has run for more than a second
  kAlways,  // from its first step on
  kNever,   // not at all
};

class ProgressLine {
 public:
  // Progress of `what` ("reading 'list.m3u'") over `total` bytes (0: not
  // known, then lines alone are shown), shown as `mode` says. Never throws
  // but std::bad_alloc.
  ProgressLine(std::string what, uint64_t total, ProgressMode mode);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // Clears the line when one was shown.
  ~ProgressLine();

  // Notes `bytes` done and `lines` read; shows them at most five times a
  // second, from the first call on (kAlways) or once the job has run for a
  // second (kAuto). Cheap enough for every block. Never throws.
  void Update(uint64_t bytes, int64_t lines) noexcept;
  // Shows "plhost: WHAT: `detail`" in its place, as often as Update does.
  // Never throws.
  void UpdateWith(const std::string& detail) noexcept;
  // Whether the line is shown at all (a console, a mode but never).
  bool shows() const noexcept { return shows_; }

 private:
  std::string what_;
  uint64_t total_;
  bool shows_;
  uint64_t next_ms_;
  std::size_t shown_width_ = 0;

  bool Due() noexcept;
  void Show(const std::string& detail) noexcept;
};

}  // namespace jek::plhost
