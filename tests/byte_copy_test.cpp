// SPDX-License-Identifier: MIT
#include "core/byte_copy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace jek {
namespace {

using CopyFunction = void (*)(char*, const char*, std::size_t);

struct CopyWay {
  const char* label;
  CopyFunction copy;
};

const CopyWay kWays[] = {
    {"CopyDistinctByWords", &CopyDistinctByWords},
    {"CopyDistinct", &CopyDistinct},
};

// Every length up to three words and a tail, every alignment of source and
// destination within a word. The source ends where its allocation ends (a
// read past it is caught by the sanitizers); the destination lies between
// guard bytes that must stay as they were. The bytes copied hold NUL, 0x80
// and 0xFF among others.
TEST(ByteCopy, CopiesEveryLengthAtEveryAlignmentAndNothingElse) {
  constexpr std::size_t kWord = sizeof(void*);
  constexpr std::size_t kMaxLength = 3 * kWord + 3;
  constexpr std::size_t kGuard = kWord;
  constexpr char kGuardByte = '\xA5';
  for (const auto& way : kWays) {
    for (std::size_t n = 0; n <= kMaxLength; ++n) {
      for (std::size_t from_offset = 0; from_offset < kWord; ++from_offset) {
        for (std::size_t out_offset = 0; out_offset < kWord; ++out_offset) {
          const auto source = std::make_unique<char[]>(from_offset + n);
          char* const from = source.get() + from_offset;
          for (std::size_t i = 0; i < n; ++i) from[i] = static_cast<char>(i * 0x35 + 0x80);
          std::string target(kGuard + out_offset + n + kGuard, kGuardByte);
          char* const out = target.data() + kGuard + out_offset;
          way.copy(out, from, n);
          const std::string expected = std::string(kGuard + out_offset, kGuardByte) +
                                       std::string(from, n) + std::string(kGuard, kGuardByte);
          ASSERT_EQ(target, expected) << way.label << ": length " << n << ", source offset "
                                      << from_offset << ", destination offset " << out_offset;
        }
      }
    }
  }
}

TEST(ByteCopy, NothingToCopyTouchesNothing) {
  for (const auto& way : kWays) way.copy(nullptr, nullptr, 0);
  char out[4] = {'a', 'b', 'c', 'd'};
  for (const auto& way : kWays) way.copy(out, "xyz", 0);
  EXPECT_EQ(std::string(out, sizeof out), "abcd");
}

}  // namespace
}  // namespace jek
