// SPDX-License-Identifier: MIT
// Which names plhost takes for one file: the spellings of one name (an 8.3
// short name among them) are that name, a link's name is not, and a colon
// past the drive (a data stream on Windows) names no file. Wine makes no
// short names: a file system that spells one out stands in for Windows'.
#include <gtest/gtest.h>

#include <string>

#include "tools/plhost/file_io.h"
#include "tools/plhost/file_names.h"
#include "tools/plhost/file_system.h"

namespace jek::plhost {
namespace {

constexpr std::wstring_view kShort = L"\\LONG~0P4.M3U";

// The system's file system, but "...\LONG~0P4.M3U" is the short name of
// "...\longplaylistname.m3u", as on a Windows volume that makes them.
class ShortNames : public FileSystem {
 public:
  std::wstring LongName(const std::wstring& path) override {
    if (path.size() >= kShort.size() &&
        CompareStringOrdinal(path.c_str() + path.size() - kShort.size(),
                             static_cast<int>(kShort.size()), kShort.data(),
                             static_cast<int>(kShort.size()), TRUE) == CSTR_EQUAL) {
      return path.substr(0, path.size() - kShort.size()) + L"\\longplaylistname.m3u";
    }
    return FileSystem::LongName(path);
  }
};

struct NamePair {
  const char* a;
  const char* b;
  bool same;
};

TEST(PlhostNames, SpellingsOfOneNameAreThatName) {
  ShortNames files;
  const FileSystemInUse in_use(files);
  for (const NamePair& pair : {
           NamePair{"longplaylistname.m3u", "LONG~0P4.M3U", true},
           NamePair{"LONG~0P4.M3U", ".\\LongPlaylistName.M3U", true},
           NamePair{"sub\\long~0p4.m3u", "sub/../sub/longplaylistname.m3u", true},
           NamePair{"longplaylistname.m3u", "sub\\LONG~0P4.M3U", false},
           NamePair{"longplaylistname.m3u", "LONG~0P5.M3U", false},
           NamePair{"in.m3u", "link.m3u", false},
       }) {
    EXPECT_EQ(SameName(pair.a, pair.b), pair.same) << pair.a << " and " << pair.b;
  }
}

TEST(PlhostNames, AColonPastTheDriveNamesNoFile) {
  for (const char* name :
       {"o.m3u:s.m3u", "Z:o.m3u:s.m3u", "C:\\a:b\\o.m3u", "\\\\?\\C:\\o.m3u:s", "o.m3u::$DATA"}) {
    EXPECT_THROW(RequireFileName(name), FileError) << name;
  }
  for (const char* name : {"C:o.m3u", "a:b.m3u", "\\\\?\\C:\\o.m3u", "\\\\.\\C:\\o.m3u",
                           "\\\\.\\pipe\\o.m3u", "\\\\server\\share\\o.m3u"}) {
    EXPECT_NO_THROW(RequireFileName(name)) << name;
  }
}

}  // namespace
}  // namespace jek::plhost
