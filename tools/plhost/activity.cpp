// SPDX-License-Identifier: MIT
#include "tools/plhost/activity.h"

namespace jek::plhost {
namespace {

std::string& Current() noexcept {
  static std::string current = "starting";
  return current;
}

}  // namespace

void SetActivity(std::string what) { Current() = std::move(what); }

// Refers to the stored string itself, so a later SetActivity changes what a holder of the
// reference reads.
const std::string& Activity() noexcept { return Current(); }

}  // namespace jek::plhost
