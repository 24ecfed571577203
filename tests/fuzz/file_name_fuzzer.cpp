// SPDX-License-Identifier: MIT
// Checks FileNamePart, IsTrailByte, TextCopy and TextPos with random lead-byte
// sets against plain references (tests/reliability/model/reference_text.h): the
// file name found by reading the path forwards one character at a time, the
// role of every byte in that reading, substrings collected one position at a
// time, and the first match found by trying every start in turn. Every span
// result must be a span of the argument itself.
//
// Input: one mode byte; the lead-byte set (six GetCPInfo-style ranges ending at
// a pair of zero bytes, or a 32-byte bitmap); TextCopy's index and count, each
// picked by a selector byte (they also cut TextPos's patterns); then the path.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/text_ops.h"
#include "core/text_services.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/reliability/model/reference_text.h"
#include "tests/support/text_model.h"

namespace jek::fuzz {
namespace {

using testing::TextPos;

// Positions of the path at which IsTrailByte is compared with the reference
// (its cost grows with the run of lead bytes before each position).
constexpr std::size_t kTrailPositionsChecked = 512;

class Cursor {
 public:
  Cursor(const uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
  uint8_t Byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }
  template <class T>
  T Integer() noexcept {
    return IntegerFrom<T>(*this);
  }
  std::string_view Rest() const noexcept {
    return std::string_view(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void ReadLeadBytes(Cursor& in, bool as_ranges, LeadByteSet& set, model::LeadBytes& reference) {
  reference.fill(false);
  if (as_ranges) {
    for (int pair = 0; pair < 6; ++pair) {
      const uint8_t first = in.Byte();
      const uint8_t last = in.Byte();
      if (first == 0 && last == 0) break;
      set.AddRange(first, last);
      for (int b = first; b <= last; ++b) reference[static_cast<std::size_t>(b)] = true;
    }
    return;
  }
  for (int octet = 0; octet < 32; ++octet) {
    const uint8_t bits = in.Byte();
    for (int bit = 0; bit < 8; ++bit) {
      if ((bits >> bit & 1) == 0) continue;
      const auto b = static_cast<uint8_t>(octet * 8 + bit);
      set.AddRange(b, b);
      reference[b] = true;
    }
  }
}

// An index or count for TextCopy: raw, near the start, near the end, or extreme.
int64_t ReadPosition(Cursor& in, int64_t length) {
  static constexpr int64_t kExtremes[] = {std::numeric_limits<int64_t>::min(),
                                          std::numeric_limits<int64_t>::max(),
                                          std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max(),
                                          int64_t{std::numeric_limits<int32_t>::max()} + 1,
                                          -1,
                                          0,
                                          1};
  const uint8_t selector = in.Byte();
  switch (selector % 4) {
    case 0:
      return in.Integer<int64_t>();
    case 1:
      return static_cast<int8_t>(in.Byte());
    case 2:
      return length + static_cast<int8_t>(in.Byte());
    default:
      return kExtremes[(selector >> 2) % std::size(kExtremes)];
  }
}

// Whether `part` is `expected` within `whole`, by address; an empty part may lie anywhere.
bool IsSpanOf(std::string_view part, std::string_view whole, model::Span expected) {
  if (part.size() != expected.length) return false;
  if (part.empty()) return true;
  return part.data() == whole.data() + expected.offset;
}

void CheckTextCopy(std::string_view s, int64_t index, int64_t count) {
  const std::string_view copy = TextCopy(s, index, count);
  Require(IsSpanOf(copy, s, model::ReferenceTextCopy(s, index, count)),
          "TextCopy is not the expected span of its argument");
}

void CheckTextPos(std::string_view pattern, std::string_view s) {
  Require(TextPos(pattern, s) == model::ReferenceTextPos(pattern, s),
          "TextPos is not the first position where the pattern starts");
}

// TextPos on patterns cut from the path itself, so that most of them match,
// at any position: one that starts where `start` picks, the same with its last
// byte changed (a near miss, or a later match), and the path's own tail.
void CheckTextPosOnPath(std::string_view path, int64_t start, int64_t length) {
  const std::size_t size = path.size();
  const auto from = static_cast<std::size_t>(static_cast<uint64_t>(start) % (size + 1));
  const std::size_t wanted = 1 + static_cast<std::size_t>(static_cast<uint64_t>(length) % 16);
  const std::string_view cut = path.substr(from, wanted);
  CheckTextPos(cut, path);
  if (!cut.empty()) {
    std::string near(cut);
    near.back() = static_cast<char>(near.back() ^ 1);
    CheckTextPos(near, path);
  }
  CheckTextPos(path.substr(size - std::min(size, wanted)), path);
}

void Check(const uint8_t* data, std::size_t size) {
  Cursor in(data, size);
  const uint8_t mode = in.Byte();
  LeadByteSet set;
  model::LeadBytes reference{};
  ReadLeadBytes(in, (mode & 1) != 0, set, reference);
  for (int b = 0; b < 256; ++b) {
    Require(set.Contains(static_cast<uint8_t>(b)) == reference[static_cast<std::size_t>(b)],
            "the lead-byte set holds other bytes than its ranges");
  }
  const bool empty_set = std::find(reference.begin(), reference.end(), true) == reference.end();
  Require(set.Empty() == empty_set, "LeadByteSet::Empty is wrong");

  const int64_t length_hint = static_cast<int64_t>(in.Rest().size());
  const int64_t index = ReadPosition(in, length_hint);
  const int64_t count = ReadPosition(in, length_hint);
  const std::string_view path = in.Rest();

  Require(IsSpanOf(FileNamePart(path, set), path, model::ReferenceFileNamePart(path, reference)),
          "FileNamePart is not the name a forward reading finds");
  static const model::LeadBytes kNoLeadBytes{};
  Require(IsSpanOf(FileNamePart(path, LeadByteSet{}), path,
                   model::ReferenceFileNamePart(path, kNoLeadBytes)),
          "FileNamePart without lead bytes is wrong");

  // The set the plug-in fills at load is the one the short form reads.
  ActiveLeadBytes() = set;
  Require(FileNamePart(path).data() == FileNamePart(path, set).data() &&
              FileNamePart(path).size() == FileNamePart(path, set).size(),
          "FileNamePart does not read the active lead-byte set");
  ActiveLeadBytes().Clear();

  const std::size_t checked =
      path.size() < kTrailPositionsChecked ? path.size() : kTrailPositionsChecked;
  for (std::size_t i = 0; i < checked; ++i) {
    const bool trail = model::RoleAt(path, i, reference) == model::ByteRole::Trail;
    Require(IsTrailByte(path, static_cast<int64_t>(i) + 1, set) == trail,
            "IsTrailByte disagrees with a forward reading");
  }
  if (!path.empty()) {
    const std::size_t last = path.size() - 1;
    Require(IsTrailByte(path, static_cast<int64_t>(last) + 1, set) ==
                (model::RoleAt(path, last, reference) == model::ByteRole::Trail),
            "IsTrailByte disagrees at the last byte");
  }
  for (const int64_t outside :
       {int64_t{0}, int64_t{-1}, length_hint + 1, std::numeric_limits<int64_t>::max()}) {
    Require(!IsTrailByte(path, outside, set), "IsTrailByte is true outside the text");
  }

  CheckTextCopy(path, index, count);
  // NOLINTNEXTLINE(readability-suspicious-call-argument): swapped on purpose
  CheckTextCopy(path, count, index);
  // The count the reader asks for: one more than what remains from index.
  CheckTextCopy(path, index, index < 1 ? length_hint : length_hint - index + 1);
  CheckTextCopy(path, 1, count);

  CheckTextPosOnPath(path, index, count);
}

}  // namespace
}  // namespace jek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  jek::fuzz::Check(data, size);
  return 0;
}
