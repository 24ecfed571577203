/* SPDX-License-Identifier: MIT */
// The texts a host passes to the plug-in and the variables it keeps, for one
// scenario of a test: either records that the host holds itself (RefCount 1
// before a call) or constants of its image (RefCount -1, copied when stored).
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "core/host_string.h"
#include "tests/reliability/model/constant_text.h"

namespace jek::reliability {

// How the host passes its texts: records it holds, or constants of its image.
enum class ArgumentForm { Records, Constants };

class HostTexts {
 public:
  // Texts made in `form` from now on.
  explicit HostTexts(ArgumentForm form) noexcept : form_(form) {}
  HostTexts(const HostTexts&) = delete;
  HostTexts& operator=(const HostTexts&) = delete;
  // Gives up every record and variable the host holds.
  ~HostTexts();

  // A text argument with `bytes` in the scenario's form, held until the end.
  HostString Text(std::string_view bytes);
  // The host's variable for a fetched text, null at first.
  HostString& Kept() noexcept { return kept_; }
  // Every reference the host owns (its records and the fetched text).
  std::vector<HostString> Holdings() const;

 private:
  ArgumentForm form_;
  std::deque<model::ConstantText> constants_;
  std::deque<HostString> owned_;
  HostString kept_{};
};

}  // namespace jek::reliability
