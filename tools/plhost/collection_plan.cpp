// SPDX-License-Identifier: MIT
#include "tools/plhost/collection_plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

namespace fs = std::filesystem;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

// Whether a file found in a folder is a playlist the command takes.
bool TakesFromFolder(const fs::path& file, Command command) {
  const std::wstring extension = Lower(file.extension().wstring());
  return extension == L".m3u" || (command == Command::kAdapt && extension == L".m3u8");
}

// `relative` under `into`, with the extension the plug-in writes.
std::string OutName(const std::string& into, fs::path relative) {
  relative.replace_extension(kWrittenExtension);
  std::string out = into;
  if (!out.ends_with('\\') && !out.ends_with('/')) out += '\\';
  return out + util::WideToUtf8(relative.make_preferred().wstring());
}

uint64_t SizeOf(const std::wstring& name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The identity of the folder at `path`; nothing when it cannot be told.
std::optional<FileIdentity> FolderIdentity(const fs::path& path) {
  const HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOf(folder);
  CloseHandle(folder);
  return identity;
}

// `relative` below the folder IN `folder`, as messages name it.
std::string NameBelow(const std::string& folder, const fs::path& relative) {
  std::string name = folder;
  if (!name.ends_with('\\') && !name.ends_with('/')) name += '\\';
  return name + util::WideToUtf8(fs::path(relative).make_preferred().wstring());
}

// The playlists below `folder`, sorted by their path below it. A folder
// below it that is one it is in (a link back up) would be listed without
// end: refused.
std::vector<fs::path> FolderPlaylists(const std::string& folder, Command command) {
  std::vector<fs::path> found;
  std::error_code error;
  const fs::path root = util::Utf8ToWide(folder);
  // The folders that hold the entry being looked at, from `root` down:
  // their identities and their paths below it.
  std::vector<std::pair<std::optional<FileIdentity>, fs::path>> above{{FolderIdentity(root), {}}};
  fs::recursive_directory_iterator it(root, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) {
      above.resize(static_cast<std::size_t>(it.depth()) + 1);
      const fs::path relative = it->path().lexically_relative(root);
      const std::optional<FileIdentity> identity = FolderIdentity(it->path());
      for (const auto& [holder, holder_path] : above) {
        if (!identity || holder != identity) continue;
        throw FileError(
            "cannot list the folder " + Quoted(folder) + ": " +
            Quoted(NameBelow(folder, relative)) + " is " +
            (holder_path.empty() ? Quoted(folder) : Quoted(NameBelow(folder, holder_path))) +
            " again, a folder it is in (a link that leads back up): it would be "
            "listed without end");
      }
      above.emplace_back(identity, relative);
    } else if (!error && it->is_regular_file(error) && TakesFromFolder(it->path(), command)) {
      found.push_back(it->path().lexically_relative(root));
    }
  }
  if (error) {
    throw FileError("cannot list the folder " + Quoted(folder) + ": " + error.message());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// `name` as a full path, its separators '\\', none at its end, in lower
// case for comparing; empty when it cannot be told.
std::wstring ComparedPath(const std::string& name) {
  std::error_code error;
  std::wstring full =
      fs::absolute(util::Utf8ToWide(name), error).lexically_normal().make_preferred().wstring();
  if (error) return {};
  while (full.size() > 1 && full.back() == L'\\') full.pop_back();
  return Lower(full);
}

// The files that the files and folders `options` name make up, in order: a
// file as it is, a folder as the playlists below it; each with its OUT under
// --into when the command `writes`.
std::vector<CollectionFile> ListFiles(const Options& options, bool writes) {
  std::vector<CollectionFile> files;
  for (const std::string& given : options.files) {
    if (!IsFolder(given)) {
      const fs::path name = fs::path(util::Utf8ToWide(given)).filename();
      files.push_back({given, writes ? OutName(options.into, name) : std::string(),
                       SizeOf(util::Utf8ToWide(given))});
      continue;
    }
    for (const fs::path& relative : FolderPlaylists(given, options.command)) {
      const std::string in = NameBelow(given, relative);
      files.push_back({in, writes ? OutName(options.into, relative) : std::string(),
                       SizeOf(util::Utf8ToWide(in))});
    }
  }
  return files;
}

// Two INs into one OUT would leave one of them unwritten, whichever came
// last: throws UsageError for the first OUT that two files share.
void RefuseSharedOuts(const std::vector<CollectionFile>& files) {
  std::map<std::wstring, const CollectionFile*> outs;
  for (const CollectionFile& file : files) {
    const auto [at, fresh] = outs.emplace(Lower(util::Utf8ToWide(file.out)), &file);
    if (!fresh) {
      throw UsageError(Quoted(at->second->in) + " and " + Quoted(file.in) +
                       " would both be written to " + Quoted(file.out) + "; give them in two runs");
    }
  }
}

// A collection never rewrites its INs (a single convert of IN onto its
// own name does): throws UsageError for the first OUT that is an IN,
// --into being an IN's folder.
void RefuseOutsOverIns(const std::vector<CollectionFile>& files) {
  std::map<std::wstring, const CollectionFile*> ins;
  for (const CollectionFile& file : files) {
    if (std::wstring full = ComparedPath(file.in); !full.empty()) ins.emplace(full, &file);
  }
  for (const CollectionFile& file : files) {
    const std::wstring full = ComparedPath(file.out);
    if (full.empty()) continue;
    if (const auto in = ins.find(full); in != ins.end()) {
      const std::string over =
          in->second == &file ? std::string("itself") : Quoted(in->second->in) + ", which it reads";
      throw UsageError(Quoted(file.in) + " would be written over " + over +
                       "; a collection never rewrites its playlists: give --into another folder");
    }
  }
}

// Nor does it write into a folder IN: a later run over that folder would
// take the OUTs for playlists of it. Throws UsageError for the first OUT
// inside one of the folders of `given_files`. (A folder IN inside --into is sound:
// no OUT lands in it unless it mirrors a folder of the IN's own name.)
void RefuseOutsInFolderIns(const std::vector<std::string>& given_files,
                           const std::vector<CollectionFile>& files) {
  for (const std::string& given : given_files) {
    if (!IsFolder(given)) continue;
    const std::wstring folder = ComparedPath(given);
    if (folder.empty()) continue;
    for (const CollectionFile& file : files) {
      const std::wstring out = ComparedPath(file.out);
      if (out.size() <= folder.size() || !out.starts_with(folder) || out[folder.size()] != L'\\') {
        continue;
      }
      throw UsageError(Quoted(file.in) + " would be written to " + Quoted(file.out) +
                       ", inside the folder " + Quoted(given) +
                       " that the collection reads; a later run would take it for one of its "
                       "playlists: give --into a folder outside " +
                       Quoted(given));
    }
  }
}

}  // namespace

bool IsFolder(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(util::Utf8ToWide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<CollectionFile> PlanCollection(const Options& options) {
  const bool writes = options.command != Command::kRead;
  std::vector<CollectionFile> files = ListFiles(options, writes);
  // Whatever a collection would write wrongly is refused before anything
  // is written.
  if (writes) {
    RefuseSharedOuts(files);
    RefuseOutsOverIns(files);
    RefuseOutsInFolderIns(options.files, files);
  }
  return files;
}

void MakeOutFolders(const std::vector<CollectionFile>& files) {
  for (const CollectionFile& file : files) {
    if (file.out.empty()) continue;
    const fs::path folder = fs::path(util::Utf8ToWide(file.out)).parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
      throw FileError("cannot make the folder " + Quoted(util::WideToUtf8(folder.wstring())) +
                      ": " + error.message());
    }
  }
}

}  // namespace jek::plhost
