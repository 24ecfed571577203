// SPDX-License-Identifier: MIT
#include "tools/plhost/out_folders.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_names.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

namespace fs = std::filesystem;

// Whether `path` holds a character that no name holds: a control
// character or one of < > " | ? * (a colon is RequireFileName's).
bool HoldsForbiddenCharacter(std::string_view path) {
  if (path.starts_with("\\\\?\\")) path.remove_prefix(4);
  return std::ranges::any_of(path, [](char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("<>\"|?*").find(c) != std::string_view::npos;
  });
}

// The folders a plhost run made, removed again (the deepest first) unless
// kept: a run refused for one folder leaves none of the others behind.
class MadeFolders {
 public:
  MadeFolders() = default;
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;
  ~MadeFolders() {
    std::for_each(made_.rbegin(), made_.rend(),
                  [](const std::wstring& folder) { RemoveDirectoryW(folder.c_str()); });
  }
  void Add(std::wstring folder) { made_.push_back(std::move(folder)); }
  void Keep() { made_.clear(); }

 private:
  std::vector<std::wstring> made_;
};

bool IsFolderAt(const std::wstring& api_path) {
  const DWORD attributes = GetFileAttributesW(api_path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes `full` (a full path) and the folders above it that are missing,
// the highest first, noting each in `made`. Throws FileError naming
// `shown`.
void MakeFolder(const std::wstring& full, const std::string& shown, MadeFolders& made) {
  std::vector<std::wstring> missing;
  for (fs::path at = full; !at.empty() && !IsFolderAt(util::LongPathForm(at.wstring()));
       at = at.parent_path()) {
    missing.push_back(at.wstring());
    if (at == at.parent_path()) break;
  }
  std::reverse(missing.begin(), missing.end());
  for (const std::wstring& level_path : missing) {
    const std::wstring api_path = util::LongPathForm(level_path);
    if (CreateDirectoryW(api_path.c_str(), nullptr)) {
      made.Add(api_path);
      continue;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && IsFolderAt(api_path)) continue;  // made meanwhile
    const std::string level = util::WideToUtf8(level_path);
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      throw FileError("cannot make the folder " + Quoted(shown) + ": " + Quoted(level) +
                      " is a file, not a folder");
    }
    // A long path is told with its length: the system's words for a path
    // beyond what it takes (under Wine, a Unix path of 4095 bytes at most)
    // need not say so.
    std::string at = level == util::WideToUtf8(full) ? "" : "at " + Quoted(level);
    if (level_path.size() >= MAX_PATH) {
      at += (at.empty() ? "" : ", ") + std::string("a path of ") +
            std::to_string(level_path.size()) + " characters";
    }
    SetLastError(error);
    ThrowFileError("cannot make the folder " + Quoted(shown), at.empty() ? "" : " (" + at + ")");
  }
}

}  // namespace

void RequireFolderName(const std::string& folder) {
  try {
    RequireFileName(folder);
    if (HoldsForbiddenCharacter(folder)) throw FileError(InvalidNameText(folder));
    RequireExactName(folder, "folder");
    if (const auto drive = MissingDrive(folder)) {
      throw FileError("cannot make the folder " + Quoted(folder) + ": " + *drive);
    }
    if (const auto too_long = TooLongName(folder)) {
      throw FileError("cannot make the folder " + Quoted(folder) + ": " + *too_long);
    }
  } catch (const FileError& error) {
    throw FileError(std::string(error.what()) + "; give --into another folder");
  }
}

void MakeFolders(const std::vector<std::string>& folders) {
  MadeFolders made;
  for (const std::string& folder : folders) {
    MakeFolder(util::FullPath(util::Utf8ToWide(folder)), folder, made);
  }
  made.Keep();
}

std::optional<std::string> GoneFolderText(const std::string& out) {
  const fs::path folder = fs::path(util::Utf8ToWide(out)).parent_path();
  if (folder.empty()) return std::nullopt;
  const std::wstring api_path = util::LongPathForm(folder.wstring());
  const DWORD attributes = GetFileAttributesW(api_path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  const std::string shown = Quoted(util::WideToUtf8(folder.wstring()));
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return "its folder " + shown +
           " is no folder any more (another program put a file in its place)";
  }
  return "its folder " + shown + " no longer exists (another program removed it)";
}

}  // namespace jek::plhost
