// SPDX-License-Identifier: MIT
// util's byte scans: the SSE2 way gives what the plain way gives, on the
// same spans, wherever the byte sought stands against the 16-byte steps,
// with bytes of 0x80 and above that a signed comparison would take for
// small ones, and never looking outside the span.
#include "util/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows_api.h"

namespace jek::util {
namespace {

using namespace std::string_literals;

// What escape_json_ascii gives for `bytes`: what it wrote, and where it
// stopped.
struct Escaped {
  std::string text;
  std::ptrdiff_t stop;
  bool operator==(const Escaped&) const = default;
};

Escaped EscapeOf(const ByteScans& scans, const char* begin, std::size_t size) {
  std::string room(2 * size + kCopySlack, '-');
  char* out = room.data();
  const char* const stop = scans.escape_json_ascii(&out, begin, begin + size);
  return {room.substr(0, static_cast<std::size_t>(out - room.data())), stop - begin};
}

// Where each scan stops in `bytes`, as offsets: find_byte for '#' and for
// NUL, the line break, the first non-ASCII byte.
std::vector<std::ptrdiff_t> Stops(const ByteScans& scans, const std::string& bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  return {scans.find_byte(begin, end, '#') - begin, scans.find_byte(begin, end, '\0') - begin,
          scans.find_line_break(begin, end) - begin, scans.find_non_ascii(begin, end) - begin};
}

// Each interesting byte at each offset of spans of 0 to 40 bytes, in a
// filler that none of the scans stops at; and runs of escapes.
std::vector<std::string> EdgeCases() {
  std::vector<std::string> cases = {""s, "\xFF\xFE\x80\x7F !~"s, "\x1F\x20\x21\x22\x5B\x5C\x5D"s};
  const std::string specials = "#\0\r\n\x01\x1F\"\\\x80\xFF\x7F"s;
  for (std::size_t size = 1; size <= 40; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const char special : specials) {
        std::string bytes(size, 'a');
        bytes[at] = special;
        cases.push_back(bytes);
      }
    }
    cases.emplace_back(size, 'a');
    // Nothing but escapes, and escapes next to each other before a stop.
    cases.emplace_back(size, '\\');
    std::string pairs(size, 'a');
    for (std::size_t at = 0; at + 1 < size; at += 4) pairs.replace(at, 2, "\\\"");
    pairs.back() = '\x01';
    cases.push_back(pairs);
    // Escapes one after another, and a stop after them.
    std::string escapes(size, 'a');
    for (std::size_t at = size % 3; at < size; at += 3) escapes[at] = at % 2 ? '"' : '\\';
    cases.push_back(escapes);
    escapes.back() = '\x05';
    cases.push_back(escapes);
  }
  return cases;
}

TEST(ByteScanTest, TheSse2WayGivesThePlainWaysAnswers) {
  const ByteScans* sse2 = Sse2ByteScans();
  ASSERT_NE(sse2, nullptr) << "this processor has no SSE2: only the plain way can be tested";
  for (const std::string& bytes : EdgeCases()) {
    EXPECT_EQ(Stops(*sse2, bytes), Stops(PlainByteScans(), bytes)) << testing::PrintToString(bytes);
    EXPECT_EQ(EscapeOf(*sse2, bytes.data(), bytes.size()),
              EscapeOf(PlainByteScans(), bytes.data(), bytes.size()))
        << testing::PrintToString(bytes);
    for (const ByteScans* scans : {sse2, &PlainByteScans()}) {
      std::string copy(bytes.size(), '-');
      scans->copy(copy.data(), bytes.data(), bytes.size());
      EXPECT_EQ(copy, bytes);
    }
  }
  EXPECT_EQ(&FastByteScans(), sse2);
}

TEST(ByteScanTest, ThePlainWayFindsEachKindOfByte) {
  struct Case {
    std::string bytes;
    std::vector<std::ptrdiff_t> stops;  // as Stops; the size when there is none
    Escaped escaped;
  };
  const Case cases[] = {
      {"", {0, 0, 0, 0}, {"", 0}},
      {"C:\\Music\\a.mp3", {14, 14, 14, 14}, {"C:\\\\Music\\\\a.mp3", 14}},
      {"ab#c\0d\re\nf\"\xE9"s, {2, 4, 6, 11}, {"ab#c", 4}},
      {"\x7F~ \"x\"", {6, 6, 6, 6}, {"\x7F~ \\\"x\\\"", 6}},
      {"\x80", {1, 1, 1, 0}, {"", 0}},
      {"tab\there", {8, 8, 8, 8}, {"tab", 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stops(PlainByteScans(), c.bytes), c.stops) << testing::PrintToString(c.bytes);
    EXPECT_EQ(EscapeOf(PlainByteScans(), c.bytes.data(), c.bytes.size()), c.escaped)
        << testing::PrintToString(c.bytes);
  }
}

TEST(ByteScanTest, NoScanReadsPastTheSpan) {
  // The span ends where a page without access begins: a read past it faults.
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const DWORD page = info.dwPageSize;
  auto* pages =
      static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD previous = 0;
  ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &previous));
  for (std::size_t size = 0; size <= 40; ++size) {
    char* const begin = pages + page - size;
    std::fill(begin, begin + size, 'a');
    for (const ByteScans* scans : {&PlainByteScans(), Sse2ByteScans()}) {
      if (scans == nullptr) continue;
      const char* const end = begin + size;
      EXPECT_EQ(scans->find_byte(begin, end, '#'), end);
      EXPECT_EQ(scans->find_line_break(begin, end), end);
      EXPECT_EQ(scans->find_non_ascii(begin, end), end);
      EXPECT_EQ(EscapeOf(*scans, begin, size), (Escaped{std::string(size, 'a'), end - begin}));
      std::string copy(size, '-');
      scans->copy(copy.data(), begin, size);
      EXPECT_EQ(copy, std::string(size, 'a'));
    }
    // Quotes and backslashes up to the span's end, each of which the SSE2
    // escape follows with loads from the span.
    for (std::size_t at = size % 3; at < size; at += 3) begin[at] = at % 2 ? '"' : '\\';
    const std::string bytes(begin, size);
    for (const ByteScans* scans : {&PlainByteScans(), Sse2ByteScans()}) {
      if (scans == nullptr) continue;
      EXPECT_EQ(EscapeOf(*scans, begin, size),
                EscapeOf(PlainByteScans(), bytes.data(), bytes.size()))
          << testing::PrintToString(bytes);
    }
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace jek::util
