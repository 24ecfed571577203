// SPDX-License-Identifier: MIT
#include "core/text_services.h"

namespace jek {
namespace {

LeadByteSet active_lead_bytes;
LowerCaseService lower_case = AsciiLowerCase;

}  // namespace

LeadByteSet& ActiveLeadBytes() noexcept { return active_lead_bytes; }

void AsciiLowerCase(char* bytes, uint32_t n) noexcept {
  for (uint32_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 'A' && b <= 'Z') bytes[i] = static_cast<char>(b + ('a' - 'A'));
  }
}

void InstallLowerCaseService(LowerCaseService service) noexcept {
  lower_case = service ? service : AsciiLowerCase;
}

void LowerCaseInPlace(char* bytes, uint32_t n) {
  if (n > 0) lower_case(bytes, n);
}

}  // namespace jek
