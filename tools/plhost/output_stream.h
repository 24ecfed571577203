/* SPDX-License-Identifier: MIT */
// A std::ostream's buffer onto a BufferedOutput, for code that reports to a
// stream (the checker): its text goes through the output's checked writes,
// so that a full disk or a closed pipe is told, not lost.
#pragma once

#include <exception>
#include <streambuf>

#include "tools/plhost/buffered_output.h"

namespace jek::plhost {

class OutputStreamBuffer : public std::streambuf {
 public:
  explicit OutputStreamBuffer(BufferedOutput& out) : out_(out) {}

  // Throws again the first failure of a write (FileError), which a stream
  // would only have turned into its bad state; nothing when all succeeded.
  void RethrowFailure() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize size) override;
  // The stream's flush: what is held is written.
  int sync() override;

 private:
  // Runs `write`, keeping what it throws; false after any failure.
  template <class Write>
  bool Guarded(Write&& write) noexcept;

  BufferedOutput& out_;
  std::exception_ptr failure_;
};

}  // namespace jek::plhost
