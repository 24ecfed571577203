// SPDX-License-Identifier: MIT
// read --json of a long line in flat memory: the JSON writer escapes a text
// in pieces straight into the output's block, so that a line of many
// megabytes needs no buffer of its escaped size (six times the line). Every
// block of operator new in this program is counted, and the peak of what
// is live checked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "host/unique_resource.h"
#include "host/windows_api.h"
#include "tools/plhost/buffered_output.h"
#include "tools/plhost/entry_format.h"
#include "util/text_codes.h"

namespace {

// The bytes operator new holds, and the most it has held since the last
// reset. Each block carries its size in front of it.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
constexpr std::size_t kHeader = 16;

void* CountedNew(std::size_t size) {
  void* const block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t live = live_bytes += size;
  std::size_t peak = peak_bytes.load();
  while (live > peak && !peak_bytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void CountedDelete(void* p) noexcept {
  if (p == nullptr) return;
  void* const block = static_cast<char*>(p) - kHeader;
  live_bytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void operator delete(void* p) noexcept { CountedDelete(p); }
void operator delete[](void* p) noexcept { CountedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { CountedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedDelete(p); }

namespace jek::plhost {
namespace {

using namespace std::string_literals;

// The most that the writer may hold beyond the text it is given: a text of
// JsonWriter::kPiece escaped, and the output's block.
constexpr std::size_t kFlatBytes = 6 * JsonWriter::kPiece + BufferedOutput::kBlockSize;

struct Written {
  std::string json;
  std::size_t peak_above_start = 0;  // bytes of operator new beyond those live at the start
};

// `path` and `title` as one entry through a JsonWriter into a file.
Written WriteEntry(const std::string& path, const std::string& title) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("jek-json-memory-" + std::to_string(GetCurrentProcessId()));
  Written written;
  {
    const host::UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(handle.valid());
    BufferedOutput out(handle.get(), "the test's file", CP_UTF8);
    JsonWriter json(out, "L.m3u");
    const std::size_t start = live_bytes;
    peak_bytes = start;
    json.Add(host::FetchedEntry{2, path, title, -1});
    json.Finish();
    out.Flush();
    written.peak_above_start = peak_bytes - start;
  }
  std::ifstream in(file, std::ios::binary);
  written.json.assign(std::istreambuf_iterator<char>(in), {});
  in.close();
  std::filesystem::remove(file);
  return written;
}

TEST(JsonMemoryTest, ALongLineIsEscapedInPiecesIntoTheOutputsBlock) {
  // 4 MB of a path in which every kind of byte JSON escapes recurs: as one
  // buffer, its escaped form would be up to 24 MB.
  std::string path = "C:\\a\\";
  while (path.size() < (std::size_t{4} << 20)) path += "x\"\\\x01\ty/";
  path += ".mp3";
  const Written written = WriteEntry(path, "Title ");
  EXPECT_LE(written.peak_above_start, kFlatBytes);
  const nlohmann::json parsed = nlohmann::json::parse(written.json);
  ASSERT_EQ(parsed["entries"].size(), 1u);
  EXPECT_EQ(parsed["entries"][0]["path"], path);
  EXPECT_EQ(parsed["entries"][0]["title"], "Title ");
  EXPECT_EQ(parsed["entries"][0]["line"], 2);
  EXPECT_EQ(parsed["entries"][0]["duration"], -1);
}

TEST(JsonMemoryTest, ALongTitleThatIsNotAsciiCostsItsConversionOnly) {
  // A byte that is a character of more than one UTF-8 byte in the ANSI code
  // page (e acute in 1252).
  const std::string title = std::string(std::size_t{1} << 20, '\xE9') + "\"";
  const Written written = WriteEntry("C:\\a.mp3", title);
  // The conversion to UTF-8 (through UTF-16) is the table's too.
  EXPECT_LE(written.peak_above_start, kFlatBytes + 6 * title.size());
  const nlohmann::json parsed = nlohmann::json::parse(written.json);
  EXPECT_EQ(parsed["entries"][0]["title"], util::ToUtf8(title, CP_ACP));
}

}  // namespace
}  // namespace jek::plhost
