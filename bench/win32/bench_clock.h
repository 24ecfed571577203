/* SPDX-License-Identifier: MIT */
// Elapsed wall time by the performance counter, for the Windows benchmark.
#pragma once

#include <cstdint>

namespace jek::wine_bench {

class Stopwatch {
 public:
  // Starts timing now.
  Stopwatch() noexcept;
  // Seconds since construction or the last Restart(). Never throws.
  double Seconds() const noexcept;
  // Starts timing again from now.
  void Restart() noexcept;

 private:
  int64_t start_ = 0;
};

}  // namespace jek::wine_bench
