// SPDX-License-Identifier: MIT
// A text that a plug-in hands out and that cannot be read, met by the host
// library under PluginFaults::kThrow: the read loop, which probes the path
// and the title inside the guard of the line's calls, reports it as a single
// guarded call does, naming the export and the address, and leaves the
// variable empty.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/playlist_loops.h"
#include "host/plugin.h"
#include "host/plugin_error.h"
#include "host/windows_api.h"
#include "tests/adversarial/adversary.h"
#include "util/text_codes.h"

namespace jek::adversary {
namespace {

constexpr std::string_view kPathLine = "C:\\Music\\song.mp3";

// The misbehaving plug-in under `dll_name` in `folder`, the real one beside it.
void Furnish(const Scratch& folder, const std::string& dll_name) {
  for (const auto& [from, to] : {std::pair{JEK_PLUGIN_DLL, std::string("JEK_PL_M3U.dll")},
                                 std::pair{JEK_MISBEHAVING_DLL, dll_name}}) {
    ASSERT_TRUE(
        CopyFileA(stress::WindowsPath(from).c_str(), (folder.path() / to).string().c_str(), FALSE))
        << from;
  }
}

host::Plugin LoadThrowing(const Scratch& folder, const std::string& dll_name) {
  return host::Plugin(util::Utf8ToWide((folder.path() / dll_name).string()), SharedManager(),
                      host::PluginFaults::kThrow);
}

// What the read loop throws for the path line; empty when it throws nothing.
std::string ReadLoopFault(const host::Plugin& plugin) {
  host::PlaylistReader reader(plugin, ".m3u", host::ReadFlags{1, 1});
  host::FetchedEntry entry;
  try {
    reader.Feed(kPathLine, 1, entry);
  } catch (const host::PluginFault& fault) {
    return fault.what();
  }
  return {};
}

// What a single call of the export throws once the path line was read; the
// variable must be empty afterwards.
std::string SingleCallFault(const host::Plugin& plugin, bool title) {
  const host::HostText line(plugin.Memory(), kPathLine);
  const host::HostText ext(plugin.Memory(), ".m3u");
  plugin.Call(&host::PluginExports::In, 0, line.Get(), ext.Get(), 1, 1);
  host::HostText out(plugin.Memory());
  std::string what;
  try {
    plugin.Call(title ? &host::PluginExports::Out_2 : &host::PluginExports::Out_1, out.Var());
  } catch (const host::PluginFault& fault) {
    what = fault.what();
  }
  EXPECT_EQ(out.Get(), nullptr) << "the variable still holds the text that cannot be read";
  return what;
}

TEST(HandedOutTexts, TheReadLoopReportsAnUnreadableTextAsASingleCallDoes) {
  struct Case {
    const char* export_name;
    const char* way;  // "text": no record at all; "long": a Length past readable memory
  };
  for (const Case& c : {Case{"Out_1", "text"}, Case{"Out_1", "long"}, Case{"Out_2", "text"},
                        Case{"Out_2", "long"}}) {
    SCOPED_TRACE(std::string(c.export_name) + " " + c.way);
    const Scratch folder;
    const std::string dll_name = std::string("misbehaving-") + c.export_name + "-" + c.way + ".dll";
    Furnish(folder, dll_name);
    const std::string from_loop = ReadLoopFault(LoadThrowing(folder, dll_name));
    const std::string from_call =
        SingleCallFault(LoadThrowing(folder, dll_name), std::string(c.export_name) == "Out_2");
    const std::string expected_start =
        std::string("JEK_PL_") + c.export_name +
        " handed out a text that cannot be read: no whole record at ";
    // "0x" and eight digits: the address of a long record is the page that
    // each load of the plug-in makes for it, so only the no-record value,
    // the same in every load, is compared whole.
    for (const std::string& what : {from_loop, from_call}) {
      EXPECT_TRUE(what.starts_with(expected_start)) << what;
      EXPECT_EQ(what.size(), expected_start.size() + 10) << what;
    }
    if (std::string(c.way) == "text") {
      EXPECT_EQ(from_loop, expected_start + "0x00000010");
      EXPECT_EQ(from_call, from_loop);
    }
  }
}

}  // namespace
}  // namespace jek::adversary
