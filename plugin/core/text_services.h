/* SPDX-License-Identifier: MIT */
// The two code-page services that the text operations need from the platform:
// ANSI lower-casing and the set of lead bytes of double-byte characters.
//
// Natively, lower-casing maps 'A'..'Z' to 'a'..'z' and leaves every other byte
// alone, and the lead-byte set is empty (a single-byte code page) until a test
// or the platform layer fills it. The platform layer installs its own
// lower-casing and fills the set once while the library loads.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace jek {

// Byte values that begin a two-byte character.
class LeadByteSet {
 public:
  constexpr LeadByteSet() = default;

  // Adds every byte from `first` to `last` inclusive; nothing when last < first.
  constexpr void AddRange(uint8_t first, uint8_t last) noexcept {
    for (int b = first; b <= last; ++b) members_[static_cast<uint8_t>(b)] = true;
  }
  constexpr bool Contains(uint8_t byte) const noexcept { return members_[byte]; }
  constexpr bool Empty() const noexcept { return std::ranges::none_of(members_, std::identity{}); }
  constexpr void Clear() noexcept { members_ = {}; }

 private:
  std::array<bool, 256> members_{};
};

// The set that FileNamePart reads. Written only while the library loads (and
// by tests); read-only otherwise.
LeadByteSet& ActiveLeadBytes() noexcept;

// Lower-cases `n` bytes in place, NUL bytes included.
using LowerCaseService = void (*)(char* bytes, uint32_t n);

// The ASCII-only service used when the platform installs none.
void AsciiLowerCase(char* bytes, uint32_t n) noexcept;

// Installs `service` for every later lower-casing (null restores the ASCII one).
void InstallLowerCaseService(LowerCaseService service) noexcept;

// Lower-cases `n` bytes in place through the installed service.
void LowerCaseInPlace(char* bytes, uint32_t n);

}  // namespace jek
