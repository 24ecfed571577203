// SPDX-License-Identifier: MIT
// A free that the manager refuses: the plug-in gives up the last reference to
// a record that the tracking manager never handed out, and the host must see
// "EInvalidPointer" / "Invalid pointer operation", with the library usable
// afterwards and no other block lost or freed twice.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/wine_stress/plugin_session.h"

namespace jek::stress {
namespace {

using host::PluginExports;

// A record in the test's own memory with RefCount 1: the manager refuses to
// free it, as it refuses any block it does not own.
class ForeignRecord {
 public:
  explicit ForeignRecord(std::string_view bytes) : words_(2 + bytes.size() / 4 + 1, 0) {
    words_[0] = 1;
    words_[1] = static_cast<int32_t>(bytes.size());
    std::memcpy(Get(), bytes.data(), bytes.size());
  }
  char* Get() noexcept { return reinterpret_cast<char*>(words_.data() + 2); }
  int32_t RefCount() noexcept { return std::atomic_ref<int32_t>(words_[0]).load(); }
  // The host gives up its own reference without freeing the record.
  void DropReference() noexcept { std::atomic_ref<int32_t>(words_[0]).fetch_sub(1); }

 private:
  std::vector<int32_t> words_;
};

struct RefusedCase {
  const char* label;
  // Makes the plug-in's next call give up the last reference to `foreign`.
  void (*arrange)(Session&, ForeignRecord& foreign, char** var);
  void (*call)(Session&, char** var);
  // The host's variable afterwards holds the about text (else it is null).
  bool var_holds_about;
};

const RefusedCase kCases[] = {
    {"Out_1_releasing_the_variable",
     [](Session&, ForeignRecord& foreign, char** var) { *var = foreign.Get(); },
     [](Session& s, char** var) { s.Plugin().Call(&PluginExports::Out_1, var); }, false},
    {"About_replacing_the_variable",
     [](Session&, ForeignRecord& foreign, char** var) { *var = foreign.Get(); },
     [](Session& s, char** var) { s.Plugin().Call(&PluginExports::About, var); }, true},
    {"In_replacing_LineText",
     [](Session& s, ForeignRecord& foreign, char**) {
       s.In(foreign.Get());
       foreign.DropReference();
     },
     [](Session& s, char**) { s.In(s.Keep("#EXTM3U")); }, false},
};

class RefusedFree : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFree, RaisesInvalidPointerAndStaysUsable) {
  const RefusedCase& c = GetParam();
  const BlockBalance balance;
  {
    ForeignRecord foreign("#EXTM3U");
    Session s;
    s.In(s.Keep("#EXTINF:7,Before"));
    s.In(s.Keep("C:\\before.mp3"));
    const Observed before = s.Observe();
    host::HostText var = Text("");
    c.arrange(s, foreign, var.Var());
    EXPECT_EQ(foreign.RefCount(), 1) << "the plug-in should hold the last reference";

    const int64_t refused = Memory().RogueFrees();
    EXPECT_EQ(Attempt([&] { c.call(s, var.Var()); }), InvalidPointer());
    EXPECT_EQ(Memory().RogueFrees(), refused + 1) << "the free of the foreign record";
    if (c.var_holds_about) {
      // The new text was stored before the old one was given up.
      host::HostText about = Text("");
      s.Plugin().Call(&PluginExports::About, about.Var());
      EXPECT_TRUE(IsValidRecord(var.Get()));
      EXPECT_EQ(var.View(), about.View());
      EXPECT_NE(var.Get(), about.Get());
    } else {
      EXPECT_EQ(var.Get(), nullptr);
    }
    const Observed after = s.Observe();
    EXPECT_EQ(after.path, before.path);
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.duration, before.duration);

    // Usable again: a playlist entry goes through and is fetched.
    s.In(s.Keep("#EXTINF:9,After"));
    s.In(s.Keep("C:\\after.mp3"));
    const Observed next = s.Observe();
    EXPECT_EQ(next.path, "C:\\after.mp3");
    EXPECT_EQ(next.title, "After ");
    EXPECT_EQ(next.duration, 9);
  }
  balance.Expect(1);
}

// The references an export holds on its text arguments are given up when it
// returns normally; a refused free then is the call's error. A host that
// passes a text and lets go of its own reference before the call returns
// leaves the export's reference the last one; here the host has let go of it
// before the call (RefCount 0), which PlayLitsInfo, storing nothing of its
// text, then frees on its return.
TEST(RefusedFreeOnReturn, AnArgumentsLastReferenceRaisesInvalidPointer) {
  const BlockBalance balance;
  {
    ForeignRecord foreign("ignored");
    Session s;
    foreign.DropReference();
    const int64_t refused = Memory().RogueFrees();
    EXPECT_EQ(
        Attempt([&] { s.Plugin().Call(&PluginExports::PlayLitsInfo, 0, 7, 0, 0, foreign.Get()); }),
        InvalidPointer());
    EXPECT_EQ(Memory().RogueFrees(), refused + 1) << "the free of the foreign record";
    EXPECT_EQ(s.Time(), 7) << "the call did its work before giving the reference up";
  }
  balance.Expect(1);
}

INSTANTIATE_TEST_SUITE_P(Exports, RefusedFree, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

}  // namespace
}  // namespace jek::stress
