// SPDX-License-Identifier: MIT
#include "tools/plhost/folder_playlists.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_system.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

namespace fs = std::filesystem;

bool SameExtension(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether a file found in a folder is a playlist the command takes.
bool TakesFromFolder(const fs::path& file, Command command) {
  const std::wstring extension = file.extension().wstring();
  return SameExtension(extension, L".m3u") ||
         (command == Command::kAdapt && SameExtension(extension, L".m3u8"));
}

// The identity of the folder at `path` (a full path); nothing when it
// cannot be told.
std::optional<FileIdentity> FolderIdentity(const std::wstring& path) {
  const FileHandle folder(Files().Open(util::LongPathForm(path), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!folder.valid()) return std::nullopt;
  return IdentityOf(folder.get());
}

// The folders that hold a folder, from the root down: their identities
// and their paths below it.
using Holders = std::vector<std::pair<std::optional<FileIdentity>, fs::path>>;

// A walk through a folder IN and the folders below it, one folder after
// another (no recursion: a deep tree takes no stack).
class FolderWalk {
 public:
  FolderWalk(const std::string& folder, Command command, std::vector<EnteredFolder>* entered)
      : folder_(folder),
        root_(util::FullPath(util::Utf8ToWide(folder))),
        command_(command),
        entered_(entered) {
    while (root_.size() > 1 && (root_.back() == L'\\' || root_.back() == L'/')) root_.pop_back();
  }

  // Takes the playlists of the root and of every folder below it.
  std::vector<fs::path> Take() {
    pending_.push_back({fs::path(), Holders{{FolderIdentity(root_), fs::path()}}});
    while (!pending_.empty()) {
      Pending next = std::move(pending_.back());
      pending_.pop_back();
      if (entered_ != nullptr && next.holders.back().first) {
        entered_->push_back({*next.holders.back().first,
                             next.relative.empty() ? folder_ : NameBelow(folder_, next.relative)});
      }
      TakeFolder(next.relative, next.holders);
    }
    std::sort(found_.begin(), found_.end());
    return std::move(found_);
  }

 private:
  struct Pending {
    fs::path relative;
    Holders holders;  // its own identity last
  };

  std::wstring PathOf(const fs::path& relative) const {
    return relative.empty() ? root_ : root_ + L"\\" + fs::path(relative).make_preferred().wstring();
  }

  std::string Shown(const fs::path& relative) const {
    return relative.empty() ? Quoted(folder_) : Quoted(NameBelow(folder_, relative));
  }

  [[noreturn]] void RefuseListing(const fs::path& relative) const {
    const DWORD error = GetLastError();
    std::string what = "cannot list the folder " + Quoted(folder_);
    if (!relative.empty()) what += ": " + Shown(relative);
    SetLastError(error);
    ThrowFileError(what);
  }

  // Takes the playlists of the folder `relative`, and notes the folders in
  // it for listing.
  void TakeFolder(const fs::path& relative, const Holders& holders) {
    WIN32_FIND_DATAW found{};
    const UniqueFind find(
        FindFirstFileW(util::LongPathForm(PathOf(relative) + L"\\*").c_str(), &found));
    if (!find.valid()) RefuseListing(relative);
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const fs::path child = relative / fs::path(name);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        NoteFolder(child, holders);
      } else if (TakesFromFolder(child, command_)) {
        found_.push_back(child);
      }
    } while (FindNextFileW(find.get(), &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) RefuseListing(relative);
  }

  // A folder below: refused when it is one it is in, else listed later.
  void NoteFolder(const fs::path& child, const Holders& holders) {
    const std::optional<FileIdentity> identity = FolderIdentity(PathOf(child));
    for (const auto& [holder, holder_path] : holders) {
      if (!identity || holder != identity) continue;
      throw FileError("cannot list the folder " + Quoted(folder_) + ": " + Shown(child) + " is " +
                      Shown(holder_path) +
                      " again, a folder it is in (a link that leads back up): it would be "
                      "listed without end");
    }
    Holders below = holders;
    below.emplace_back(identity, child);
    pending_.push_back({child, std::move(below)});
  }

  const std::string& folder_;
  std::wstring root_;
  Command command_;
  std::vector<EnteredFolder>* entered_;
  std::vector<Pending> pending_;  // the folders noted, not yet listed
  std::vector<fs::path> found_;
};

}  // namespace

std::vector<fs::path> FolderPlaylists(const std::string& folder, Command command,
                                      std::vector<EnteredFolder>* entered) {
  return FolderWalk(folder, command, entered).Take();
}

std::string NameBelow(const std::string& folder, const fs::path& relative) {
  std::string name = folder;
  if (!name.ends_with('\\') && !name.ends_with('/')) name += '\\';
  return name + util::WideToUtf8(fs::path(relative).make_preferred().wstring());
}

}  // namespace jek::plhost
