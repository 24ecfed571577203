// Progress on long work, for people at a console: when standard error is a
// console and a job has run for more than a second, one line that says how
// far it got, rewritten in place and cleared at the end. Nothing at all when
// standard error is a file or a pipe.
#pragma once

#include <cstdint>
#include <string>

namespace jek::plhost {

class ProgressLine {
 public:
  // Progress of `what` ("reading 'list.m3u'") over `total` bytes (0: not
  // known, then lines alone are shown). Never throws but std::bad_alloc.
  ProgressLine(std::string what, uint64_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // Clears the line when one was shown.
  ~ProgressLine();

  // Notes `bytes` done and `lines` read; shows them at most five times a
  // second, once the job has run for a second. Cheap enough for every
  // block. Never throws.
  void Update(uint64_t bytes, int64_t lines) noexcept;

 private:
  std::string what_;
  uint64_t total_;
  bool console_;
  uint64_t start_ms_;
  uint64_t next_ms_;
  std::size_t shown_width_ = 0;
};

}  // namespace jek::plhost
