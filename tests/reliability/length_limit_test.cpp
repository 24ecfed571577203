// SPDX-License-Identifier: MIT
// Lengths near the 32-bit limit handed to the length arithmetic. A text, a sum
// of texts or a block size (n + 9) beyond the signed 32-bit range must raise
// "Out of memory" without asking the manager at all, and a size that just fits
// must reach the manager as it is, never wrapped around. The records of these
// lengths lie in reserved address space, and the tracking manager guards the
// sizes: it refuses every request above 1 MiB, so no huge block is ever really
// obtained.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/host_string.h"
#include "core/plugin_state.h"
#include "core/text_ops.h"
#include "reader/line_reader.h"
#include "tests/reliability/reserved_space.h"
#include "tests/support/text_model.h"
#include "tests/support/tracking_memory.h"
#include "writer/playlist_writer.h"

namespace jek {
namespace {

using reliability::HugeRecord;
using reliability::ReservedSpace;
using testing::Concat;
using testing::TextLower;
using testing::TrackingMemory;

// The longest text whose block, n + 9 bytes, still fits the signed 32-bit range.
constexpr int32_t kLongest = INT32_MAX - kRecordOverhead;
constexpr int32_t kCeiling = 1 << 20;
constexpr std::size_t k1_5GiB = std::size_t{3} << 29;
const std::vector<int32_t> kNothingAsked;
const std::vector<int32_t> kLargestBlock = {INT32_MAX};

class LengthLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zeros in reserved space: 2 GiB to read texts from, without the memory.
    ASSERT_NE(zeros_.data(), nullptr) << "cannot reserve address space";
    // Blocks are resized where they lie, and nothing is obtained before a
    // case sets its ceiling.
    memory().MoveOnResize(false);
    memory().GuardSizes(0);
  }
  void TearDown() override {
    EXPECT_EQ(memory().LiveBlocks(), 0) << "blocks left";
    EXPECT_EQ(memory().RogueFrees(), 0);
  }
  TrackingMemory& memory() { return TrackingMemory::Instance(); }

  // Runs `op` with the sizes asked of the manager forgotten; it must raise OutOfMemory
  // having asked the manager for exactly `asked`.
  void ExpectOutOfMemory(const std::string& label, const std::function<void()>& op,
                         const std::vector<int32_t>& asked) {
    SCOPED_TRACE(label);
    memory().GuardSizes(kCeiling);
    try {
      op();
      ADD_FAILURE() << "no error raised";
    } catch (const PluginError& e) {
      EXPECT_EQ(e.Kind(), ErrorKind::OutOfMemory);
      EXPECT_STREQ(e.what(), "Out of memory");
    }
    EXPECT_EQ(memory().Asked(), asked) << "sizes asked of the manager";
  }

  testing::TrackingScope scope_;
  ReservedSpace zeros_{std::size_t{1} << 31};
};

// A record of the tracking manager, for a variable to own.
HostString Small(std::string_view bytes) {
  TrackingMemory::Instance().GuardSizes(kCeiling);
  HostString s{};
  FromBytes(&s, bytes);
  return s;
}

TEST_F(LengthLimitTest, OneTextAtTheLimit) {
  const struct {
    std::string label;
    int64_t length;
    std::vector<int32_t> asked;
  } cases[] = {
      {"the longest text", kLongest, kLargestBlock},
      {"INT32_MAX - 8, one past", int64_t{INT32_MAX} - 8, kNothingAsked},
      {"INT32_MAX", INT32_MAX, kNothingAsked},
      {"2^32 + 16, which would wrap to 25", (int64_t{1} << 32) + 16, kNothingAsked},
      {"INT64_MAX", INT64_MAX, kNothingAsked},
  };
  for (const auto& c : cases) {
    ExpectOutOfMemory(
        "Allocate of " + c.label, [&] { (void)Allocate(c.length); }, c.asked);

    HostString v{};
    if (static_cast<uint64_t>(c.length) <= zeros_.size()) {
      const std::string_view bytes = zeros_.View(static_cast<std::size_t>(c.length));
      ExpectOutOfMemory(
          "FromBytes of " + c.label, [&] { FromBytes(&v, bytes); }, c.asked);
      ExpectOutOfMemory(
          "TextLower of " + c.label, [&] { (void)TextLower(bytes); }, c.asked);
      EXPECT_FALSE(v);
    }
  }
}

TEST_F(LengthLimitTest, SumsBeyondTheRange) {
  const std::string_view half = zeros_.View(k1_5GiB);  // two of these exceed the range
  const HugeRecord fits(kLongest - 5, -1);             // with 5 more bytes: the longest
  const HugeRecord past(kLongest - 4, -1);             // with 5 more bytes: one past
  const HugeRecord big(static_cast<int32_t>(k1_5GiB), -1);
  ASSERT_TRUE(fits.Usable() && past.Usable() && big.Usable());

  HostString v = Small("12345");
  const HostString before = v;
  int32_t block_size = 0;
  const struct {
    std::string label;
    std::function<void()> op;
    std::vector<int32_t> asked;
  } cases[] = {
      {"AppendPartsGrowing, two parts past the range",
       [&] {
         AppendPartsGrowing(&v, block_size, {half, half});
       },
       kNothingAsked},
      {"AppendPartsGrowing, three parts past 2^32",
       [&] {
         AppendPartsGrowing(&v, block_size, {half, half, half});
       },
       kNothingAsked},
      {"AppendPartsGrowing, sixteen parts",
       [&] {
         AppendPartsGrowing(&v, block_size,
                            {half, half, half, half, half, half, half, half, half, half, half, half,
                             half, half, half, half});
       },
       kNothingAsked},
      {"AppendPartsGrowing, sum the longest",
       [&] { AppendPartsGrowing(&v, block_size, {View(fits.Value())}); }, kLargestBlock},
      {"AppendPartsGrowing, sum one past",
       [&] { AppendPartsGrowing(&v, block_size, {View(past.Value())}); }, kNothingAsked},
      {"Concat, sum the longest",
       [&] {
         Concat(&v, {v, fits.Value()});
       },
       kLargestBlock},
      {"Concat onto itself, sum one past",
       [&] {
         Concat(&v, {v, past.Value()});
       },
       kNothingAsked},
      {"Concat of two texts past the range",
       [&] {
         Concat(&v, {big.Value(), big.Value()});
       },
       kNothingAsked},
      {"Concat of three parts past 2^32",
       [&] {
         Concat(&v, {big.Value(), big.Value(), big.Value()});
       },
       kNothingAsked},
  };
  for (const auto& c : cases) {
    ExpectOutOfMemory(c.label, c.op, c.asked);
    EXPECT_EQ(v, before) << c.label;
    EXPECT_EQ(View(v), "12345") << c.label;
  }
  Release(&v);
}

TEST_F(LengthLimitTest, GrowthStopsAtTheRange) {
  // A single-holder text of 1.5 GiB whose block size is known: growing it by
  // half would pass the range, so the block asked for is the largest there is;
  // refused, then the exact size the text needs, refused as well.
  HugeRecord huge(static_cast<int32_t>(k1_5GiB), 1);
  ASSERT_TRUE(huge.Usable());
  memory().Adopt(huge.Block());
  HostString v = huge.Value();
  int32_t block_size = static_cast<int32_t>(k1_5GiB) + kRecordOverhead;
  ExpectOutOfMemory("AppendPartsGrowing of 10 bytes",
                    [&] { AppendPartsGrowing(&v, block_size, {"0123456789"}); },
                    {kLargestBlock[0], static_cast<int32_t>(k1_5GiB) + 10 + kRecordOverhead});
  EXPECT_EQ(v, huge.Value());
  EXPECT_EQ(block_size, static_cast<int32_t>(k1_5GiB) + kRecordOverhead);
  ExpectOutOfMemory(
      "Concat of itself twice",
      [&] {
        Concat(&v, {v, v});
      },
      kNothingAsked);
  Release(&v);
}

TEST_F(LengthLimitTest, ConversionMessageBeyondTheRange) {
  // The message is the text and 31 more bytes.
  const int32_t template_bytes =
      static_cast<int32_t>(std::string_view("'' is not a valid integer value").size());
  ExpectOutOfMemory(
      "a message of exactly the longest text",
      [&] { (void)ParseInteger(zeros_.View(static_cast<std::size_t>(kLongest - template_bytes))); },
      kLargestBlock);
  ExpectOutOfMemory(
      "a message one past",
      [&] {
        (void)ParseInteger(zeros_.View(static_cast<std::size_t>(kLongest - template_bytes) + 1));
      },
      kNothingAsked);
  ExpectOutOfMemory(
      "a text of 2 GiB", [&] { (void)ParseInteger(zeros_.View(zeros_.size())); }, kNothingAsked);
}

TEST_F(LengthLimitTest, ReaderAndWriterNearTheLimit) {
  PluginState state;
  const HugeRecord constant_line(kLongest, -1, "C:\\");
  const HugeRecord extinf_line(kLongest, 1, "#EXTINF:5,");
  const HugeRecord half_path(static_cast<int32_t>(k1_5GiB), 1, "C:\\");
  const HugeRecord title(static_cast<int32_t>(k1_5GiB), 1, {}, " ");
  HugeRecord save_text(static_cast<int32_t>(k1_5GiB), 1, "#EXTM3U\r\n");
  ASSERT_TRUE(constant_line.Usable() && extinf_line.Usable() && half_path.Usable() &&
              title.Usable() && save_text.Usable());
  HostString ext = Small(".m3u");

  ExpectOutOfMemory(
      "ReadLine with the longest line as a constant",
      [&] { ReadLine(state, constant_line.Value(), ext, 1, 1); }, kLargestBlock);
  EXPECT_FALSE(state.LineText) << "the copy of the constant was never made";

  ExpectOutOfMemory("ReadLine with an #EXTINF: line of the longest length",
                    [&] { ReadLine(state, extinf_line.Value(), ext, 1, 1); },
                    {INT32_MAX - static_cast<int32_t>(std::string_view("#EXTINF:5,").size())});
  EXPECT_EQ(state.LineText, extinf_line.Value()) << "the line itself is shared, not copied";
  EXPECT_FALSE(state.WorkTitle);
  EXPECT_EQ(state.Duration, 0);

  // SaveText of 1.5 GiB with a single holder, and another 1.5 GiB to append.
  memory().Adopt(save_text.Block());
  state.SaveText = save_text.Value();
  state.SaveCount = 1;
  ExpectOutOfMemory(
      "AppendEntry of a path past the range",
      [&] { AppendEntry(state, half_path.Value(), HostString{}, ext); }, kNothingAsked);
  ExpectOutOfMemory(
      "AppendEntry of a title past the range",
      [&] { AppendEntry(state, HostString{}, title.Value(), ext); }, kNothingAsked);
  EXPECT_EQ(state.SaveText, save_text.Value()) << "SaveText is left as it was";
  EXPECT_EQ(LengthOf(state.SaveText), static_cast<int32_t>(k1_5GiB));
  EXPECT_EQ(state.SaveCount, 3) << "counted before the append, as the rules order it";

  ReleaseStateTexts(state);
  Release(&ext);
}

}  // namespace
}  // namespace jek
