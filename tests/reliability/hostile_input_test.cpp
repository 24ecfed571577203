// SPDX-License-Identifier: MIT
// Hostile input for the reader and the writer: lines of 64 MiB, lines made of
// every byte value (NUL and lone CR included), and "#EXTINF:" durations at
// every edge of the signed 32-bit range and one past it. Nothing may crash,
// nothing may be cut short, and every error must be the conversion error with
// the duration text in its message.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/plugin_state.h"
#include "reader/line_reader.h"
#include "tests/reliability/model/reference_integer.h"
#include "tests/reliability/model/state_model.h"
#include "tests/reliability/state_checks.h"
#include "tests/support/memory_test.h"
#include "tests/support/playlist_driver.h"
#include "util/lines.h"
#include "writer/playlist_writer.h"

namespace jek {
namespace {

using namespace std::string_literals;
using testing::Entry;
using testing::HeldText;

constexpr std::size_t k64MiB = std::size_t{64} << 20;

class HostileInputTest : public testing::MemoryTest {
 protected:
  // ReadLine with host records; gives the error it raised, if any.
  std::optional<PluginError> Feed(const std::string& line, uint8_t strip = 1,
                                  uint8_t use_ext_inf = 1) {
    HeldText text(line), ext(".m3u");
    try {
      ReadLine(state, text.get(), ext.get(), strip, use_ext_inf);
    } catch (const PluginError& e) {
      return e;
    }
    return std::nullopt;
  }

  // ReadLine, checked against the model of the rules from the current state.
  void FeedAndCompare(const std::string& line, uint8_t strip, uint8_t use_ext_inf) {
    const model::ModelRun run =
        model::ModelReadLine(model::Snapshot(state), line, ".m3u", strip, use_ext_inf);
    const std::optional<PluginError> error = Feed(line, strip, use_ext_inf);
    reliability::ExpectOutcome(run, error, state);
  }

  void SaveAndCompare(const std::string& path, const std::string& title) {
    const model::ModelRun run =
        model::ModelAppendEntry(model::Snapshot(state), path, title, ".m3u");
    HeldText p(path), t(title), ext(".m3u");
    std::optional<PluginError> error;
    try {
      AppendEntry(state, p.get(), t.get(), ext.get());
    } catch (const PluginError& e) {
      error.emplace(e);
    }
    reliability::ExpectOutcome(run, error, state);
  }
};

// Whether `s` is `n` times the byte `b`.
bool IsRun(std::string_view s, std::size_t n, char b) {
  return s.size() == n && s.find_first_not_of(b) == std::string_view::npos;
}

// Each case builds its line, reads it and lets go before the next one, so
// that no more than a few texts of 64 MiB are alive at a time.
TEST_F(HostileInputTest, LinesOf64MiBAreReadWhole) {
  {
    HeldText line("C:\\" + std::string(k64MiB, 'd') + "\\song.mp3"), ext(".m3u");
    ReadLine(state, line.get(), ext.get(), 1, 1);
    EXPECT_EQ(state.OutPath, line.get()) << "a path is stored by reference, never copied";
    EXPECT_EQ(View(state.OutTitle), "song");
  }
  {
    HeldText line("C:\\" + std::string(k64MiB, 'n') + ".mp3"), ext(".m3u");
    ReadLine(state, line.get(), ext.get(), 1, 1);
    EXPECT_TRUE(IsRun(View(state.OutTitle), k64MiB, 'n')) << "a file name of 64 MiB is kept whole";
  }
  ClearOutputs(state);
  {
    HeldText line("#EXTINF:215," + std::string(k64MiB, 'T')), ext(".m3u");
    ReadLine(state, line.get(), ext.get(), 1, 1);
    const std::string_view title = View(state.OutTitle);
    EXPECT_TRUE(title.ends_with(' ') && IsRun(title.substr(0, k64MiB), k64MiB, 'T'));
    EXPECT_EQ(state.Duration, 215);
  }
  ReleaseStateTexts(state);

  ASSERT_FALSE(Feed("#EXTINF:" + std::string(k64MiB, '0') + "17,x"));
  EXPECT_EQ(state.Duration, 17) << "64 MiB of leading zeros cost nothing";
  ReleaseStateTexts(state);

  const std::optional<PluginError> error = Feed("#EXTINF:" + std::string(k64MiB, '9') + ",x");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Kind(), ErrorKind::ConvertError);
  const std::string_view message = View(error->Message());
  EXPECT_TRUE(message.starts_with('\'') && IsRun(message.substr(1, k64MiB), k64MiB, '9') &&
              message.substr(1 + k64MiB) == "' is not a valid integer value")
      << "the message holds the whole duration text";
  EXPECT_EQ(state.Duration, 17);
}

TEST_F(HostileInputTest, EntriesOf64MiBAreWrittenAndReadBackWhole) {
  SetDuration(state, 215);
  {
    HeldText path("C:\\" + std::string(k64MiB, 'p') + ".mp3\r\n");
    HeldText title(std::string(k64MiB, 't') + " "), ext(".m3u");
    AppendEntry(state, path.get(), title.get(), ext.get());
  }
  HeldText saved;
  FetchPlaylistText(state, saved.var());
  ReleaseStateTexts(state);

  // The header, the info line with the whole title, the whole path.
  std::string_view text = View(saved.get());
  constexpr std::string_view kHead = "#EXTM3U\r\n#EXTINF:215,";
  ASSERT_EQ(text.size(), kHead.size() + k64MiB + 3 + 3 + k64MiB + 6);
  EXPECT_TRUE(text.starts_with(kHead));
  EXPECT_TRUE(IsRun(text.substr(kHead.size(), k64MiB), k64MiB, 't'));
  EXPECT_EQ(text.substr(kHead.size() + k64MiB, 6), " \r\nC:\\");
  EXPECT_TRUE(IsRun(text.substr(kHead.size() + k64MiB + 6, k64MiB), k64MiB, 'p'));
  EXPECT_TRUE(text.ends_with(".mp3\r\n"));

  // Read back line by line, as a host splits the file.
  std::vector<Entry> entries;
  HeldText ext(".m3u");
  while (!text.empty()) {
    HeldText line(util::TakeLine(text));
    ReadLine(state, line.get(), ext.get(), 1, 1);
    if (!state.OutPath) continue;
    entries.push_back(
        {std::string(View(state.OutPath)), std::string(View(state.OutTitle)), state.Duration});
    ClearOutputs(state);
  }
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(IsRun(std::string_view(entries[0].path).substr(3, k64MiB), k64MiB, 'p'));
  EXPECT_EQ(entries[0].path.size(), k64MiB + 7);
  EXPECT_TRUE(IsRun(std::string_view(entries[0].title).substr(0, k64MiB), k64MiB, 't'));
  EXPECT_EQ(entries[0].title.size(), k64MiB + 1);
  EXPECT_EQ(entries[0].duration, 215);
}

// Lines in which byte b stands at the places that decide how a line is read.
std::vector<std::string> LinesWithByte(char b) {
  const std::string s(1, b);
  return {s,
          "C:\\d" + s + "\\n" + s + ".mp3",
          "\\\\srv\\" + s + ".",
          "#EXTINF:7,t" + s + "t",
          "#EXTINF:" + s + "7,x",
          "#EXTINF:7" + s + ",x",
          s + "#EXTINF:1,y",
          "http://h/" + s,
          s + ":\\a.mp3"};
}

TEST_F(HostileInputTest, EveryByteValueIsAnOrdinaryByteForTheReader) {
  std::vector<std::string> lines;
  for (int b = 0; b < 256; ++b) {
    for (std::string& line : LinesWithByte(static_cast<char>(b))) lines.push_back(std::move(line));
  }
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  lines.push_back(every_byte);
  lines.emplace_back(every_byte.rbegin(), every_byte.rend());
  for (const std::string& lone_cr : {"\r"s, "C:\\a\rb.mp3"s, "C:\\a.mp3\r"s, "#EXTINF:5,a\rb"s,
                                     "#EXTINF:5\r,x"s, "\r#EXTINF:5,x"s}) {
    lines.push_back(lone_cr);
  }

  struct Flags {
    uint8_t strip, use_ext_inf;
  };
  for (const Flags flags : {Flags{1, 1}, Flags{0, 1}, Flags{1, 0}}) {
    for (const std::string& line : lines) {
      SCOPED_TRACE(::testing::PrintToString(line));
      FeedAndCompare(line, flags.strip, flags.use_ext_inf);
      if (HasFailure()) return;
    }
  }
}

TEST_F(HostileInputTest, EveryByteValueIsWrittenAndReadBackUnchanged) {
  for (int b = 0; b < 256; ++b) {
    const std::string s(1, static_cast<char>(b));
    SetDuration(state, b - 128);
    SaveAndCompare("C:\\p" + s + ".mp3\r\n", "t" + s + " ");
    if (HasFailure()) return;
  }

  // Read back, every entry comes out as it went in; only a line break inside
  // a path or a title would split its line.
  std::vector<Entry> entries;
  for (int b = 0; b < 256; ++b) {
    const std::string s(1, static_cast<char>(b));
    if (b != '\r' && b != '\n') entries.push_back({"C:\\p" + s + ".mp3", "t" + s + " ", b - 128});
  }
  PluginState writer, reader;
  std::vector<Entry> with_line_breaks = entries;
  for (Entry& e : with_line_breaks) e.path += "\r\n";
  const std::string saved = testing::WriteEntries(writer, with_line_breaks);
  EXPECT_EQ(testing::ReadLines(reader, testing::SplitLines(saved)), entries);
  ReleaseStateTexts(writer);
  ReleaseStateTexts(reader);
}

// "#EXTINF:" durations at the edges of the 32-bit range, decimal and hexadecimal.
TEST_F(HostileInputTest, DurationsAtTheEdgesOfTheRange) {
  const struct {
    std::string field;
    std::optional<int32_t> value;
  } cases[] = {
      {"2147483647", INT32_MAX},
      {"2147483646", INT32_MAX - 1},
      {"2147483648", std::nullopt},
      {"+2147483647", INT32_MAX},
      {"+2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483647", INT32_MIN + 1},
      {"-2147483649", std::nullopt},
      {"4294967295", std::nullopt},
      {"4294967296", std::nullopt},
      {"21474836470", std::nullopt},
      {"00000000000000000002147483647", INT32_MAX},
      {"-0000000000000000002147483648", INT32_MIN},
      {"-0", 0},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$100000000", std::nullopt},
      {"$1FFFFFFFF", std::nullopt},
      {"$0000000000FFFFFFFF", -1},
      {"-$80000000", INT32_MIN},
      {"-$7FFFFFFF", INT32_MIN + 1},
      {"-$80000001", INT32_MAX},
      {"-$FFFFFFFF", 1},
      {"0x7fffffff", INT32_MAX},
      {"0x80000000", INT32_MIN},
      {"0XFFFFFFFF", -1},
      {"0x100000000", std::nullopt},
      {"x0FFFFFFFF", -1},
      {"-X100000000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    ASSERT_EQ(model::ReferenceParseInteger(c.field), c.value)
        << "the table disagrees with the rules";
    FeedAndCompare("#EXTINF:" + c.field + ",Title", 1, 1);
    if (!c.value) continue;
    EXPECT_EQ(state.Duration, *c.value);

    // Written back, the duration is the decimal text of the value, and it
    // reads back as the same value.
    ClearOutputs(state);
    SetDuration(state, *c.value);
    SaveAndCompare("C:\\a.mp3\r\n", "Title ");
    HeldText saved;
    FetchPlaylistText(state, saved.var());
    EXPECT_NE(saved.str().find("#EXTINF:" + std::to_string(*c.value) + ",Title \r\n"),
              std::string::npos);
    PluginState reader;
    const std::vector<Entry> read = testing::ReadLines(reader, testing::SplitLines(saved.str()));
    ReleaseStateTexts(reader);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].duration, *c.value);
    ClearOutputs(state);
  }
}

}  // namespace
}  // namespace jek
