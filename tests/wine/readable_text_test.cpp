// SPDX-License-Identifier: MIT
// IsReadableText, which a host runs on each text a plug-in hands out before
// it reads it: true for null and for a record that lies whole in readable
// memory, false for any value whose words or characters do not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/host_text.h"
#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek {
namespace {

using namespace host;

constexpr std::size_t kPage = 4096;

// Three pages: the first and the last committed and readable, the middle
// one reserved only, so that a record may run into the hole or across it.
// The records' headers lie apart from each other.
class PagesWithAHole {
 public:
  PagesWithAHole() : pages_(VirtualAlloc(nullptr, 3 * kPage, MEM_RESERVE, PAGE_NOACCESS)) {
    VirtualAlloc(pages_.get(), kPage, MEM_COMMIT, PAGE_READWRITE);
    VirtualAlloc(Base() + 2 * kPage, kPage, MEM_COMMIT, PAGE_READWRITE);
  }
  char* Base() const { return static_cast<char*>(pages_.get()); }
  // A record header at `offset` from the start, with `length`; its value.
  char* Record(std::size_t offset, int32_t length) const {
    const int32_t header[2] = {1, length};
    std::memcpy(Base() + offset, header, sizeof header);
    return Base() + offset + 8;
  }

 private:
  UniquePages pages_;
};

TEST(ReadableTextTest, OnlyARecordInReadableMemoryIsReadable) {
  const PagesWithAHole pages;
  struct Case {
    const char* label;
    const char* value;
    bool readable;
  };
  const Case cases[] = {
      {"null", nullptr, true},
      {"a short record", pages.Record(100, 5), true},
      {"a record that ends on the last byte of its page", pages.Record(kPage - 8 - 1 - 7, 7), true},
      {"an empty record", pages.Record(200, 0), true},
      {"a value in the first page of the address space", reinterpret_cast<const char*>(0x10),
       false},
      {"a value whose header is in the hole", pages.Base() + kPage + 8, false},
      {"a record whose byte after the characters is in the hole", pages.Record(kPage - 40, 32),
       false},
      {"a record whose length runs into the hole", pages.Record(kPage - 64, 100000), false},
      {"a record across the hole into the next page", pages.Record(kPage - 96, 2 * kPage), false},
      {"a negative length", pages.Record(300, -5), false},
      {"a length of 2 GiB", pages.Record(400, 0x7FFFFFFF), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsReadableText(c.value), c.readable) << c.label;
}

}  // namespace
}  // namespace jek
