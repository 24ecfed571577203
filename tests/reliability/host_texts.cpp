// SPDX-License-Identifier: MIT
#include "tests/reliability/host_texts.h"

namespace jek::reliability {

// Makes texts in the chosen form and gives up one reference per owned record at the end; constants
// are not released.
HostTexts::~HostTexts() {
  for (HostString& s : owned_) Release(&s);
  Release(&kept_);
}

HostString HostTexts::Text(std::string_view bytes) {
  if (form_ == ArgumentForm::Constants) return constants_.emplace_back(bytes).Value();
  HostString& s = owned_.emplace_back();
  FromBytes(&s, bytes);
  return s;
}

std::vector<HostString> HostTexts::Holdings() const {
  std::vector<HostString> holdings(owned_.begin(), owned_.end());
  // Added even when null, since the audit skips null holders.
  holdings.push_back(kept_);
  return holdings;
}

}  // namespace jek::reliability
