// SPDX-License-Identifier: MIT
// The writer's SaveText in a block larger than its text: the text stays what
// a plain std::string model builds, the record stays what the host expects,
// and the manager is asked O(log n) times for n entries even when every
// resize moves the block (the tracking manager's always does).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "tests/allocations/request_counter.h"
#include "tests/support/block_bounds.h"
#include "tests/support/memory_test.h"
#include "writer/playlist_writer.h"

namespace jek {
namespace {

using testing::HeldText;
using testing::RequestCounter;
using testing::Str;

// The playlist text by the writer's rules, in a std::string.
class SaveModel {
 public:
  void Save(const std::string& path, const std::string& title, const std::string& ext,
            int32_t duration) {
    if (!IsM3u(ext)) return;
    if (!header_written_) text_ += "#EXTM3U\r\n";
    header_written_ = true;
    if (!title.empty() && title.back() == ' ') {
      text_ += "#EXTINF:" + std::to_string(duration) + "," + title + "\r\n";
    }
    text_ += path;
  }
  void Clear() { text_.clear(); }
  const std::string& Text() const { return text_; }

 private:
  static bool IsM3u(std::string ext) {
    for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return ext == ".m3u";
  }
  std::string text_;
  bool header_written_ = false;
};

// The host's texts for one entry, made before anything is counted.
struct HostEntry {
  HostEntry(const std::string& p, const std::string& t, int32_t d = 215,
            const std::string& e = ".m3u")
      : path(p), title(t), ext(e), duration(d) {}
  HeldText path, title, ext;
  int32_t duration;
};

// One step of a host writing: an entry, a fetch of the text, or a clear.
struct Step {
  enum Kind { kEntry, kFetch, kClear, kEntryWithFetchedPath } kind = kEntry;
  std::string path = {}, title = {};
  int32_t duration = 0;
  std::string ext = ".m3u";
};

class WriterGrowthTest : public testing::MemoryTest {
 protected:
  void TearDown() override {
    Release(fetched_.var());
    MemoryTest::TearDown();
  }

  void Save(const HostEntry& e) {
    SetDuration(state, e.duration);
    AppendEntry(state, e.path.get(), e.title.get(), e.ext.get());
    model_.Save(e.path.str(), e.title.str(), e.ext.str(), e.duration);
  }

  void Run(const Step& step) {
    switch (step.kind) {
      case Step::kEntry:
        Save(HostEntry(step.path, step.title, step.duration, step.ext));
        break;
      case Step::kFetch:
        FetchPlaylistText(state, fetched_.var());
        break;
      case Step::kClear:
        ClearOutputs(state);
        model_.Clear();
        break;
      case Step::kEntryWithFetchedPath: {
        // The host passes its own fetched text back in as the path.
        const std::string path = fetched_.str();
        HeldText t(step.title), e(step.ext);
        SetDuration(state, step.duration);
        AppendEntry(state, fetched_.get(), t.get(), e.get());
        model_.Save(path, step.title, step.ext, step.duration);
        break;
      }
    }
  }

  // What the host can see of SaveText, and what the writer knows of its block.
  void ExpectRecordAsTheHostSeesIt() {
    const std::string& text = model_.Text();
    ASSERT_EQ(Str(state.SaveText), text);
    if (!state.SaveText) {
      EXPECT_EQ(state.SaveCapacity, 0);
      return;
    }
    const char* chars = state.SaveText.chars;
    int32_t length;
    std::memcpy(&length, chars - 4, 4);
    EXPECT_EQ(length, static_cast<int32_t>(text.size()));
    EXPECT_EQ(chars[length], '\0') << "terminator right after the characters";
    const int32_t block = memory().BlockSize(chars - 8);
    // Known while the block is the writer's own, fetched by the host or not.
    if (state.SaveCapacity != 0) {
      EXPECT_EQ(state.SaveCapacity, block);
    }
    if (block != 0) {
      EXPECT_GE(block, length + 9);
    }
  }

  SaveModel model_;
  HeldText fetched_;  // the host's variable for FetchPlaylistText
};

std::vector<Step> ManyEntries(int n, int fetch_every = 0) {
  std::vector<Step> steps;
  for (int i = 0; i < n; ++i) {
    const std::string name = "track" + std::to_string(i);
    const bool info = i % 4 != 3;
    steps.push_back({Step::kEntry, "C:\\Music\\" + name + ".mp3\r\n",
                     info ? "Artist, " + name + " " : name, i % 10 == 0 ? -1 : 60 + i});
    if (fetch_every != 0 && i % fetch_every == 0) steps.push_back({Step::kFetch});
  }
  return steps;
}

TEST_F(WriterGrowthTest, TextMatchesTheModelWhateverTheHostDoes) {
  const struct {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"a thousand entries", ManyEntries(1000)},
      {"a fetch after every third entry: one copy each time", ManyEntries(300, 3)},
      {"edge titles and paths",
       {{Step::kEntry, "C:\\a.mp3\r\n", " ", 0},
        {Step::kEntry, "", "empty path ", 1},
        {Step::kEntry, "C:\\b.mp3\r\n", "", 2},
        {Step::kEntry, "no line break", "Last, First ", INT32_MIN},
        {Step::kEntry, std::string("nul\0byte", 8), "x ", INT32_MAX}}},
      {"another extension in between, and an upper-case one",
       {{Step::kEntry, "C:\\a.mp3\r\n", "A ", 1, ".txt"},
        {Step::kEntry, "C:\\b.mp3\r\n", "B ", 2, ".M3U"},
        {Step::kEntry, "C:\\c.mp3\r\n", "C ", 3, "m3u"},
        {Step::kEntry, "C:\\d.mp3\r\n", "D", 4, ".m3U"}}},
      {"a clear: no second header, the next path is taken as it is",
       {{Step::kEntry, "C:\\a.mp3\r\n", "A ", 1},
        {Step::kClear},
        {Step::kEntry, "C:\\b.mp3\r\n", "B", 2},
        {Step::kEntry, "C:\\c.mp3\r\n", "C ", 3},
        {Step::kClear},
        {Step::kEntry, "C:\\d.mp3\r\n", "D ", 4}}},
      {"the fetched text passed back in as the path",
       {{Step::kEntry, "C:\\a.mp3\r\n", "A ", 1},
        {Step::kFetch},
        {Step::kEntryWithFetchedPath, "", "again ", 2},
        {Step::kFetch},
        {Step::kEntryWithFetchedPath, "", "", 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    state = PluginState{};
    model_ = SaveModel{};
    Release(fetched_.var());
    for (const Step& step : c.steps) {
      Run(step);
      ExpectRecordAsTheHostSeesIt();
      if (step.kind == Step::kFetch) {
        EXPECT_EQ(fetched_.get(), state.SaveText);
      }
    }
    ReleaseStateTexts(state);
  }
}

TEST_F(WriterGrowthTest, RequestsGrowWithTheLogarithmOfTheText) {
  for (const int entries : {1'000, 10'000, 100'000}) {
    SCOPED_TRACE(entries);
    state = PluginState{};
    HeldText path("C:\\Music\\Artist\\Album\\track.mp3\r\n"), title("Artist - Track "), ext(".m3u");
    const RequestCounter counter;
    for (int i = 0; i < entries; ++i) AppendEntry(state, path.get(), title.get(), ext.get());
    // The block at least doubles at each request after the first record.
    EXPECT_LE(counter.Obtains() + counter.Resizes(),
              testing::MostWriterRequests(LengthOf(state.SaveText)));
    EXPECT_LE(counter.Obtains(), 1) << "the header's record; every later entry grows it";
    ReleaseStateTexts(state);
  }
}

TEST_F(WriterGrowthTest, FetchedTextStaysAsFetched) {
  for (int i = 0; i < 3; ++i)
    Save(HostEntry("C:\\Music\\a" + std::to_string(i) + ".mp3\r\n", "A "));
  const HostEntry b("C:\\Music\\b.mp3\r\n", "B "), c("C:\\Music\\c.mp3\r\n", "C ");
  FetchPlaylistText(state, fetched_.var());
  const HostString fetched = fetched_.get();
  const std::string bytes = fetched_.str();
  const int32_t block = memory().BlockSize(fetched.chars - 8);
  ASSERT_EQ(RefCountOf(fetched), 2);

  const RequestCounter counter;
  Save(b);
  EXPECT_NE(state.SaveText, fetched) << "copy on write";
  EXPECT_LE(counter.Obtains(), 1) << "copied once";
  EXPECT_LE(counter.Resizes(), 0) << "the host's block is not resized";
  EXPECT_EQ(RefCountOf(fetched), 1) << "only the host holds it now";
  EXPECT_EQ(std::string(fetched.chars, bytes.size()), bytes);
  EXPECT_EQ(LengthOf(fetched), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(fetched.chars[bytes.size()], '\0');
  EXPECT_EQ(memory().BlockSize(fetched.chars - 8), block);
  ExpectRecordAsTheHostSeesIt();

  // The copy has room to grow: the next entry asks for nothing.
  const HostString copy = state.SaveText;
  Save(c);
  EXPECT_EQ(state.SaveText, copy);
  EXPECT_LE(counter.Obtains() + counter.Resizes(), 1);
  ExpectRecordAsTheHostSeesIt();
}

TEST_F(WriterGrowthTest, ARecordTakenFromTheHostHasNoKnownSize) {
  Save(HostEntry("C:\\a.mp3\r\n", "A "));
  ClearOutputs(state);
  model_.Clear();
  {
    const HostEntry b("C:\\b.mp3\r\n", "B");
    Save(b);
    EXPECT_EQ(state.SaveText, b.path.get()) << "an empty SaveText takes the path by reference";
    EXPECT_EQ(state.SaveCapacity, 0);
  }
  // The host has let go of its path; SavePath lets go with the next entry,
  // leaving SaveText the only holder of a block whose size it never learnt.
  const HostEntry c("C:\\c.mp3\r\n", "C");
  const RequestCounter counter;
  Save(c);
  EXPECT_EQ(counter.Resizes(), 1) << "grown through the manager, never written past its end";
  EXPECT_LE(counter.Obtains(), 0);
  ExpectRecordAsTheHostSeesIt();
}

TEST_F(WriterGrowthTest, AFailedLargerBlockIsFollowedByTheExactSize) {
  Save(HostEntry("C:\\Music\\first.mp3\r\n", "First "));
  bool grown = false;
  for (int i = 0; i < 200 && !grown; ++i) {
    const HostEntry e("C:\\Music\\track" + std::to_string(i) + ".mp3\r\n", "T ");
    const RequestCounter counter;
    memory().FailRequest(1);  // the entry's first request, if it makes one
    EXPECT_NO_THROW(Save(e)) << "the exact size was there to be had";
    grown = memory().FailedRequests() > 0;
    memory().FailRequest(0);
    ExpectRecordAsTheHostSeesIt();
    if (grown) {
      EXPECT_EQ(counter.Obtains() + counter.Resizes(), 2)
          << "the larger block refused, then the exact size asked once";
      EXPECT_EQ(state.SaveCapacity, LengthOf(state.SaveText) + 9) << "no more than needed";
    }
  }
  ASSERT_TRUE(grown) << "some entry needed a bigger block";
  // Growing goes on geometrically from the exact block.
  for (int i = 0; i < 50; ++i) Save(HostEntry("C:\\Music\\after.mp3\r\n", "After "));
  ExpectRecordAsTheHostSeesIt();
}

}  // namespace
}  // namespace jek
