// SPDX-License-Identifier: MIT
#include "core/text_ops.h"

#include <gtest/gtest.h>

#include <string>

#include "checker/duration_fields.h"
#include "core/errors.h"
#include "tests/support/memory_test.h"

namespace jek {
namespace {

using namespace std::string_literals;
using testing::MemoryTest;

// Holds the text operations to tables of inputs and results: copying a range, testing for the
// playlist extension, taking the file name from a path, and reading and writing integers. Tests
// that expect a PluginError run under ParseIntegerErrors, a MemoryTest, because the error's
// message is a counted record; the others are plain tests. The lower-case service is state that
// outlives a call, so the test that replaces it also puts it back. The double-byte tests share one
// set of lead bytes.
class ParseIntegerErrors : public MemoryTest {};
using testing::Str;

struct CopyCase {
  std::string text;
  // The index counts from 1. One below 1 is taken as 1 without shortening the count, so -5 with
  // count 1 still gives "a"; a count past the end is cut, so 2 with 100 gives "bc".
  int64_t index, count;
  std::string expected;
};

TEST(TextCopy, ClampsIndexAndCountWithoutReadingOutside) {
  const CopyCase cases[] = {
      {"abc", 0, 2, "ab"},
      {"abc", -5, 1, "a"},
      {"abc", 2, 100, "bc"},
      {"abc", 3, 2, "c"},
      {"abc", 1, 3, "abc"},
      {"abc", 4, 1, ""},
      {"abc", 1, 0, ""},
      {"abc", 1, -1, ""},
      {"abc", 2, -3, ""},
      {"", 1, 5, ""},
      {"abc", 3, 1, "c"},
      {"abc", 2, 2, "bc"},
      {"a\0b"s, 2, 2, "\0b"s},
      {"abc", INT32_MIN, INT32_MAX, "abc"},
      {"abc", INT32_MAX, INT32_MAX, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(TextCopy(c.text, c.index, c.count)), c.expected)
        << "'" << c.text << "' from " << c.index << " count " << c.count;
  }
}

TEST(IsM3uExtension, IgnoresCaseOnlyAndComparesTheWholeText) {
  // The near misses differ by one thing each, such as a missing dot or a space at either end;
  // ".m3\0" even has the right length of 4 and differs in its last byte.
  const struct {
    std::string ext;
    bool passes;
  } cases[] = {{".m3u", true},   {".M3u", true},   {".m3U", true},    {".M3U", true},
               {"m3u", false},   {".m3u8", false}, {"*.M3U", false},  {".m3u ", false},
               {" .m3u", false}, {"", false},      {".m3\0"s, false}, {".M3V", false}};
  for (const auto& c : cases) EXPECT_EQ(IsM3uExtension(c.ext), c.passes) << "'" << c.ext << "'";
}

TEST(IsM3uExtension, UsesTheInstalledLowerCaseService) {
  // A service that maps every byte to upper case makes ".m3u" fail: the test
  // must go through the platform's lower-casing, not a private ASCII copy.
  InstallLowerCaseService([](char* bytes, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
      if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<char>(bytes[i] - 32);
  });
  // The answer is taken while the replacement is in place and judged after null has removed it, so
  // the later check runs with the usual service.
  const bool passes = IsM3uExtension(".m3u");
  InstallLowerCaseService(nullptr);
  EXPECT_FALSE(passes);
  // Passing here shows that null brought lower-casing back: the upper-casing service would leave
  // ".M3U" as it is, the very text that failed above.
  EXPECT_TRUE(IsM3uExtension(".M3U"));
}

// 0x95, used in the cases below, lies in the first range. The backslash 0x5C and the colon 0x3A
// lie in neither, so each of them ends a run of lead bytes.
LeadByteSet JapaneseLeadBytes() {
  LeadByteSet set;
  set.AddRange(0x81, 0x9F);
  set.AddRange(0xE0, 0xFC);
  return set;
}

struct NameCase {
  std::string path, expected;
};

TEST(FileNamePart, TakesWhatFollowsTheLastBackslashOrColon) {
  const NameCase cases[] = {
      {"C:\\Music\\song.mp3", "song.mp3"},
      {"song.mp3", "song.mp3"},
      {"C:\\Music\\", ""},
      {"\\\\server\\share", "share"},
      {"C:song.mp3", "song.mp3"},
      {"C:/Music/a.mp3", "/Music/a.mp3"},
      {"rtsp://server/live.mp3", "//server/live.mp3"},
      {":", ""},
      {"", ""},
      {"D:\\\x95\x5C"
       "a.mp3",
       "a.mp3"},  // single-byte: 0x5C is a backslash
  };
  // With no lead bytes every backslash and colon is a delimiter, even a 0x5C that follows 0x95. A
  // forward slash is none, so "C:/Music/a.mp3" is cut after the colon.
  const LeadByteSet none;
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(FileNamePart(c.path, none)), c.expected) << c.path;
  }
}

// The length of the run of lead bytes before a delimiter decides. In 95 95 5C the first two bytes
// pair up and 5C is a real backslash; in 95 95 95 5C the third 95 takes 5C as its trail byte, and
// the name starts further left.
TEST(FileNamePart, PassesOverTrailBytesOfDoubleByteCharacters) {
  const LeadByteSet japanese = JapaneseLeadBytes();
  const NameCase cases[] = {
      {"D:\\\x95\x5C"
       "a.mp3",
       "\x95\x5C"
       "a.mp3"},
      {"D:\\\x95\x95\x5C"
       "a.mp3",
       "a.mp3"},  // two lead bytes: an even run
      {"D:\\\x95\x95\x95\x5C"
       "a.mp3",
       "\x95\x95\x95\x5C"
       "a.mp3"},             // odd run: a trail byte
      {"\x95:x", "\x95:x"},  // a trail colon is no delimiter
      {"a\\\x95\x5C", "\x95\x5C"},
      {"\x5C", ""},
      {"C:\\Music\\song.mp3", "song.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(FileNamePart(c.path, japanese)), c.expected) << c.path;
  }
}

TEST(IsTrailByte, CountsTheLeadBytesJustBefore) {
  const LeadByteSet japanese = JapaneseLeadBytes();
  // Positions count from 1. Byte 3 follows one lead byte and byte 5 follows one, so both are trail
  // bytes; byte 6 follows two, which pair up, so it stands alone.
  const std::string s = "a\x95\x5C\x95\x95\x5C";
  EXPECT_FALSE(IsTrailByte(s, 1, japanese));
  EXPECT_FALSE(IsTrailByte(s, 2, japanese));
  EXPECT_TRUE(IsTrailByte(s, 3, japanese));
  EXPECT_FALSE(IsTrailByte(s, 4, japanese));
  EXPECT_TRUE(IsTrailByte(s, 5, japanese));
  EXPECT_FALSE(IsTrailByte(s, 6, japanese));
  EXPECT_TRUE(IsTrailByte("\x95\x95", 2, japanese));
  for (int64_t i = 1; i <= 6; ++i) EXPECT_FALSE(IsTrailByte(s, i, LeadByteSet{}));
}

struct ParseCase {
  std::string text;
  int32_t value;
};

// Every field of the reading rules' table: the value, or the conversion
// error naming the whole field.
TEST_F(ParseIntegerErrors, ReadsEachDurationFieldOfTheReadingRules) {
  for (const check::DurationField& d : check::kDurationFields) {
    // A field without a value is one that must be refused.
    if (d.value) {
      EXPECT_EQ(ParseInteger(d.field), *d.value) << "'" << d.field << "'";
      continue;
    }
    try {
      ParseInteger(d.field);
      // Reached when nothing was thrown; it records the failure and lets the loop go on to the
      // remaining fields.
      ADD_FAILURE() << "accepted '" << d.field << "'";
    } catch (const PluginError& e) {
      EXPECT_EQ(e.Kind(), ErrorKind::ConvertError);
      EXPECT_EQ(Str(e.Message()), "'" + d.field + "' is not a valid integer value");
    }
  }
}

// Hexadecimal may start with "0X", "x" or "$", and a sign goes before the prefix. Leading zeros do
// not count towards the range, so 22 digits can still be INT32_MAX.
TEST(ParseInteger, AcceptsDecimalAndHexadecimalWithinTheRange) {
  const ParseCase cases[] = {
      {"0X0", 0},
      {"x0fffffff", 0x0FFFFFFF},
      {"$7fffffff", INT32_MAX},
      {"0000000000002147483647", INT32_MAX},
      {"+$1", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST_F(ParseIntegerErrors, RejectsWithTheWholeTextInTheMessage) {
  // The NUL and the 5 are separate literals because "\05" would be one octal escape; the s suffix
  // covers the joined literal and keeps its NUL.
  const std::string cases[] = {
      "\0"
      "5"s,
      "$1G", "-x",
      // One case: the 5 after the escape, not read as a hex digit.
      "\xA0"  // NOLINT(bugprone-suspicious-missing-comma)
      "5",
      "5\r", "\n5", "+ 5"};
  for (const auto& text : cases) {
    try {
      ParseInteger(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const PluginError& e) {
      EXPECT_EQ(e.Kind(), ErrorKind::ConvertError);
      EXPECT_EQ(Str(e.Message()), "'" + text + "' is not a valid integer value");
    }
  }
}

TEST_F(ParseIntegerErrors, MessageKeepsEveryByte) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"12a", "'12a' is not a valid integer value"},
      {" 7x", "' 7x' is not a valid integer value"},
      {"", "'' is not a valid integer value"},
      {"x\0z"s, "'x\0z' is not a valid integer value"s},
  };
  for (const auto& c : cases) {
    try {
      ParseInteger(c.text);
      ADD_FAILURE() << "accepted '" << c.text << "'";
    } catch (const PluginError& e) {
      EXPECT_EQ(Str(e.Message()), c.message);
      // The message has one holder while the error is handled; a higher count would mean a
      // reference that nobody here gives up.
      EXPECT_EQ(RefCountOf(e.Message()), 1);
    }
  }
}

// INT32_MIN has no positive counterpart in 32 bits, so its digits cannot come from simply negating
// it.
TEST(IntegerText, WritesPlainDecimalDigits) {
  const struct {
    int32_t n;
    std::string text;
  } cases[] = {{0, "0"},
               {215, "215"},
               {-1, "-1"},
               {1000, "1000"},
               {INT32_MAX, "2147483647"},
               {INT32_MIN, "-2147483648"},
               {-10, "-10"},
               {9, "9"}};
  for (const auto& c : cases) EXPECT_EQ(IntegerText(c.n).View(), c.text);
}

TEST(IntegerText, ParsesBackToTheSameNumber) {
  // The counter has 64 bits because the last step goes past INT32_MAX, which would overflow an
  // int32_t. The steps end at 2147483423, 224 short of the maximum, hence the separate check after
  // the loop.
  for (int64_t n = INT32_MIN; n <= INT32_MAX; n += 65521) {
    EXPECT_EQ(ParseInteger(IntegerText(static_cast<int32_t>(n)).View()), n);
  }
  EXPECT_EQ(ParseInteger(IntegerText(INT32_MAX).View()), INT32_MAX);
}

TEST(EndsWithSpace, LooksAtTheLastByteOnly) {
  EXPECT_TRUE(EndsWithSpace("Song "));
  EXPECT_TRUE(EndsWithSpace(" "));
  EXPECT_TRUE(EndsWithSpace("a  "));
  EXPECT_FALSE(EndsWithSpace("Song"));
  EXPECT_FALSE(EndsWithSpace("a\t"));
  EXPECT_FALSE(EndsWithSpace(""));
  // The last byte is the NUL, so the space before it does not count.
  EXPECT_FALSE(EndsWithSpace("a \0"s));
}

}  // namespace
}  // namespace jek
