// SPDX-License-Identifier: MIT
// Hostile input through the DLL: lines of 64 MiB, every byte value in paths
// and titles, "#EXTINF:" durations at the edges of the signed 32-bit range,
// and records whose lengths reach the 32-bit limit. Nothing may crash, no
// byte may be lost or changed, and every error must be the one the host
// expects.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/unique_resource.h"
#include "host/windows_api.h"
#include "tests/wine_stress/plugin_session.h"

namespace jek::stress {
namespace {

using host::PluginExports;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The title the reader derives from a path line: the bytes after the last
// backslash or colon, four bytes dropped first with StripExt. Single-byte
// rules, which hold for these inputs in every code page: no delimiter in
// them follows a lead byte.
std::string DerivedTitle(std::string_view line, bool strip_ext) {
  if (strip_ext) line = line.substr(0, line.size() >= 4 ? line.size() - 4 : 0);
  const std::size_t delimiter = line.find_last_of("\\:");
  return std::string(delimiter == std::string_view::npos ? line : line.substr(delimiter + 1));
}

// Fetches one of OutPath, OutTitle, SaveText into a host variable.
host::HostText Fetch(const Session& s, void (__stdcall* PluginExports::*member)(char**)) {
  host::HostText var = Text("");
  s.Plugin().Call(member, var.Var());
  EXPECT_TRUE(IsValidRecord(var.Get()));
  return var;
}

constexpr std::size_t k64MiB = std::size_t{64} << 20;

TEST(HostileInput, LinesOf64MiBGoThroughWhole) {
  const BlockBalance balance;
  {
    const Session s;
    // A path whose file name is its second half.
    std::string path(k64MiB, 'a');
    std::memcpy(path.data(), "C:\\", 3);
    path[k64MiB / 2] = '\\';
    std::memcpy(path.data() + k64MiB - 4, ".mp3", 4);
    const host::HostText line = Text(path);
    s.In(line.Get());
    {
      const host::HostText out_path = Fetch(s, &PluginExports::Out_1);
      EXPECT_EQ(out_path.Get(), line.Get()) << "the path is the line itself, not a copy";
      const host::HostText title = Fetch(s, &PluginExports::Out_2);
      EXPECT_EQ(title.View().size(), k64MiB / 2 - 1 - 4);
      EXPECT_TRUE(title.View() == DerivedTitle(path, true));
    }

    std::string info(k64MiB, 'b');
    std::memcpy(info.data(), "#EXTINF:5,", 10);
    s.In(Text(info).Get());
    {
      const host::HostText title = Fetch(s, &PluginExports::Out_2);
      EXPECT_EQ(s.Time(), 5);
      ASSERT_EQ(title.View().size(), k64MiB - 10 + 1);
      EXPECT_TRUE(title.View().substr(0, k64MiB - 10) == std::string_view(info).substr(10));
      EXPECT_EQ(title.View().back(), ' ');
    }

    // Written: the 64 MiB path after its "#EXTINF:" line, then a 64 MiB title.
    s.InSave(line.Get(), Text("T ").Get());
    std::string long_title(k64MiB, 'c');
    long_title.back() = ' ';
    s.InSave(Text("C:\\b.mp3").Get(), Text(long_title).Get());
    const host::HostText save = Fetch(s, &PluginExports::OutSave);
    const std::string head = "#EXTM3U\r\n#EXTINF:5,T \r\n";
    const std::string middle = "#EXTINF:5,";
    ASSERT_EQ(save.View().size(),
              head.size() + k64MiB + middle.size() + k64MiB + 2 + std::strlen("C:\\b.mp3"));
    const std::string_view text = save.View();
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_TRUE(text.substr(head.size(), k64MiB) == path);
    EXPECT_EQ(text.substr(head.size() + k64MiB, middle.size()), middle);
    EXPECT_TRUE(text.substr(head.size() + k64MiB + middle.size(), k64MiB) == long_title);
    EXPECT_EQ(text.substr(text.size() - 10), "\r\nC:\\b.mp3");
  }
  balance.Expect();
}

TEST(HostileInput, EveryByteValueIsKeptInPathsAndTitles) {
  const BlockBalance balance;
  {
    const Session s;
    for (int value = 0; value < 256; ++value) {
      SCOPED_TRACE("byte " + std::to_string(value));
      const char b = static_cast<char>(value);
      const std::string path = std::string("C:\\d") + b + "n.mp3";

      // A path line on its own: the path as it was, the title from its name.
      s.In(Text(path).Get(), 0, 1);
      EXPECT_EQ(Fetch(s, &PluginExports::Out_1).View(), path);
      EXPECT_EQ(Fetch(s, &PluginExports::Out_2).View(), DerivedTitle(path, false));
      s.Clear();

      // An "#EXTINF:" title with the byte in it, kept for the next path.
      s.In(Text(std::string("#EXTINF:7,a") + b + "z").Get(), 0, 1);
      s.In(Text("C:\\x.mp3").Get(), 0, 1);
      EXPECT_EQ(Fetch(s, &PluginExports::Out_2).View(), std::string("a") + b + "z ");
      EXPECT_EQ(s.Time(), 7);
      s.Clear();
    }

    // Written: an entry for each byte value, the text fetched as a whole.
    std::string expected_save = "#EXTM3U\r\n";
    for (int value = 0; value < 256; ++value) {
      const char b = static_cast<char>(value);
      const std::string path = std::string("C:\\d") + b + "n.mp3\r\n";
      const std::string title = std::string("t") + b + " ";
      s.PlayLitsInfo(value);
      s.InSave(Text(path).Get(), Text(title).Get());
      expected_save += "#EXTINF:" + std::to_string(value) + "," + title + "\r\n" + path;
    }
    EXPECT_TRUE(Fetch(s, &PluginExports::OutSave).View() == expected_save);

    // One line with all 256 values after a drive: the name follows the only
    // backslash among them, 0x5C.
    std::string all = "C:\\";
    for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
    s.Clear();
    s.In(Text(all).Get(), 0, 1);
    EXPECT_EQ(Fetch(s, &PluginExports::Out_1).View(), all);
    EXPECT_EQ(Fetch(s, &PluginExports::Out_2).View(), all.substr(3 + 0x5D));
  }
  balance.Expect();
}

struct DurationCase {
  const char* text;
  std::optional<int32_t> value;  // none: not a valid integer
};

const DurationCase kDurations[] = {
    {"2147483647", kMax},
    {"+2147483647", kMax},
    {"0002147483647", kMax},
    {"2147483648", {}},
    {"-2147483648", kMin},
    {"-2147483649", {}},
    {"4294967295", {}},
    {"4294967296", {}},
    {"21474836470", {}},
    {"0", 0},
    {"-0", 0},
    {"-1", -1},
    {"$7FFFFFFF", kMax},
    {"$80000000", kMin},
    {"$FFFFFFFF", -1},
    {"$100000000", {}},
    {"$0FFFFFFFF", -1},
    {"0x7fffffff", kMax},
    {"0X80000000", kMin},
    {"x100000000", {}},
    {"-$80000000", kMin},
    {"-$7FFFFFFF", -kMax},
    {"-$FFFFFFFF", 1},
    {"-$100000000", {}},
};

TEST(HostileInput, DurationsAtTheEdgesOfTheRange) {
  const BlockBalance balance;
  {
    const Session s;
    for (const DurationCase& c : kDurations) {
      SCOPED_TRACE(c.text);
      s.In(Text("#EXTINF:1,Before").Get());
      s.PlayLitsInfo(12345);
      const std::string text = c.text;
      const Outcome outcome = Attempt([&] { s.In(Text("#EXTINF:" + text + ",T").Get()); });
      if (c.value) {
        EXPECT_EQ(outcome, Returned());
        EXPECT_EQ(s.Time(), *c.value);
        EXPECT_EQ(Fetch(s, &PluginExports::Out_2).View(), "T ");
      } else {
        EXPECT_EQ(outcome, Raised("EConvertError", "'" + text + "' is not a valid integer value"));
        EXPECT_EQ(s.Time(), 12345);
        EXPECT_EQ(Fetch(s, &PluginExports::Out_2).View(), "Before ");
      }
    }

    // Written at the edges and read back (after the entry with the header).
    s.InSave(Text("C:\\first.mp3").Get(), Text("").Get());
    for (const int32_t value : {kMax, kMin, -1, 0}) {
      SCOPED_TRACE(value);
      s.Clear();
      s.PlayLitsInfo(value);
      s.InSave(Text("C:\\a.mp3").Get(), Text("T ").Get());
      const std::string line = "#EXTINF:" + std::to_string(value) + ",T \r\n";
      EXPECT_EQ(Fetch(s, &PluginExports::OutSave).View(), line + "C:\\a.mp3");
      s.PlayLitsInfo(99);
      s.In(Text(line.substr(0, line.size() - 2)).Get());
      EXPECT_EQ(s.Time(), value);
    }
  }
  balance.Expect();
}

// A record whose Length claims up to 2 GiB while only its first eight
// characters lie in readable memory: a plug-in that touched more would fault.
class ClaimedRecord {
 public:
  ClaimedRecord(int32_t ref_count, int32_t length) {
    page_ = host::UniquePages(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE, PAGE_NOACCESS));
    if (!page_.valid() || !VirtualAlloc(page_.get(), kPage, MEM_COMMIT, PAGE_READWRITE)) {
      throw std::runtime_error("no pages for a claimed record");
    }
    auto* words = reinterpret_cast<int32_t*>(static_cast<char*>(page_.get()) + kPage - 16);
    words[0] = ref_count;
    words[1] = length;
    std::memcpy(words + 2, "C:\\a.mp3", 8);
    value_ = reinterpret_cast<char*>(words + 2);
  }
  ClaimedRecord(const ClaimedRecord&) = delete;
  ClaimedRecord& operator=(const ClaimedRecord&) = delete;
  char* Get() const noexcept { return value_; }

 private:
  static constexpr std::size_t kPage = 4096;
  host::UniquePages page_;
  char* value_;
};

struct LimitCase {
  const char* label;
  int32_t ref_count;  // 1: a record the host holds; -1: a constant
  int32_t length;
  bool as_line;  // passed to In (else as the path of InSave)
};

const LimitCase kLimits[] = {
    {"record appended beyond the limit", 1, kMax - 16, false},
    {"record of the longest length appended", 1, kMax, false},
    {"constant copied whose block would pass the limit", -1, kMax - 8, false},
    {"constant of the longest length copied", -1, kMax, false},
    {"constant line of the longest length copied", -1, kMax, true},
};

TEST(HostileInput, LengthsAtThe32BitLimitRaiseOutOfMemory) {
  const BlockBalance balance;
  for (const LimitCase& c : kLimits) {
    SCOPED_TRACE(c.label);
    const ClaimedRecord claimed(c.ref_count, c.length);
    {
      const Session s;
      s.In(Text("#EXTINF:3,Kept").Get());
      s.PlayLitsInfo(3);
      s.InSave(Text("C:\\first.mp3\r\n").Get(), Text("").Get());
      const Observed before = s.Observe();

      const host::HostText title = Text("");
      const Outcome outcome = Attempt([&] {
        if (c.as_line) {
          s.In(claimed.Get());
        } else {
          s.InSave(claimed.Get(), title.Get());
        }
      });
      EXPECT_EQ(outcome, OutOfMemory());
      const Observed after = s.Observe();
      EXPECT_EQ(after.save, before.save);
      EXPECT_EQ(after.title, before.title);
      EXPECT_EQ(after.duration, before.duration);

      // The plug-in lets the record go again with the next entry.
      s.In(Text("#EXTM3U").Get());
      s.InSave(Text("C:\\next.mp3").Get(), Text("").Get());
      EXPECT_EQ(s.Observe().save, before.save + "C:\\next.mp3");
    }
    EXPECT_EQ(host::RefCountOf(claimed.Get()), c.ref_count);
  }
  balance.Expect();
}

}  // namespace
}  // namespace jek::stress
