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

// Where each scan stops in `bytes`, as offsets: find_byte for '#' and for
// NUL, the line break, the first non-ASCII byte, and the first byte JSON
// escapes or that is not ASCII.
std::vector<std::ptrdiff_t> Stops(const ByteScans& scans, const std::string& bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  std::string copied(bytes.size() + kCopySlack, '-');
  const char* const json_stop = scans.copy_json_ascii(copied.data(), begin, end);
  // The bytes before the stop were copied.
  EXPECT_EQ(copied.substr(0, json_stop - begin), bytes.substr(0, json_stop - begin));
  return {scans.find_byte(begin, end, '#') - begin, scans.find_byte(begin, end, '\0') - begin,
          scans.find_line_break(begin, end) - begin, scans.find_non_ascii(begin, end) - begin,
          json_stop - begin};
}

// Each interesting byte at each offset of spans of 0 to 40 bytes, in a
// filler that none of the scans stops at.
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
  }
  return cases;
}

TEST(ByteScanTest, TheSse2WayGivesThePlainWaysAnswers) {
  const ByteScans* sse2 = Sse2ByteScans();
  ASSERT_NE(sse2, nullptr) << "this processor has no SSE2: only the plain way can be tested";
  for (const std::string& bytes : EdgeCases()) {
    EXPECT_EQ(Stops(*sse2, bytes), Stops(PlainByteScans(), bytes)) << testing::PrintToString(bytes);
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
  };
  const Case cases[] = {
      {"", {0, 0, 0, 0, 0}},
      {"C:\\Music\\a.mp3", {14, 14, 14, 14, 2}},
      {"ab#c\0d\re\nf\"\xE9"s, {2, 4, 6, 11, 4}},
      {"\x7F~ ", {3, 3, 3, 3, 3}},
      {"\x80", {1, 1, 1, 0, 0}},
      {"abc\"", {4, 4, 4, 4, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stops(PlainByteScans(), c.bytes), c.stops) << testing::PrintToString(c.bytes);
  }
}

TEST(ByteScanTest, NoScanReadsPastTheSpan) {
  // The span ends where a page without access begins: a read past it faults.
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const DWORD page = info.dwPageSize;
  auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT,
                                                PAGE_READWRITE));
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
      std::string copied(size + kCopySlack, '-');
      EXPECT_EQ(scans->copy_json_ascii(copied.data(), begin, end), end);
      EXPECT_EQ(copied.substr(0, size), std::string(size, 'a'));
      std::string copy(size, '-');
      scans->copy(copy.data(), begin, size);
      EXPECT_EQ(copy, std::string(size, 'a'));
    }
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace jek::util
