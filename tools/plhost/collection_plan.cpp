// SPDX-License-Identifier: MIT
#include "tools/plhost/collection_plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "host/windows_api.h"
#include "tools/plhost/collection_targets.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_names.h"
#include "tools/plhost/folder_playlists.h"
#include "tools/plhost/out_folders.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

namespace fs = std::filesystem;

// `text` in upper case as Windows folds names that it takes for one
// another (beyond ASCII's letters too: "Ä" and "ä"); `text` as it is when
// the system cannot map it.
std::wstring FoldedCase(std::wstring text) {
  if (text.empty()) return text;
  const int size = static_cast<int>(text.size());
  std::wstring folded(text.size(), L'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), size, folded.data(), size,
                    nullptr, nullptr, 0) != size) {
    return text;
  }
  return folded;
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
  if (!GetFileAttributesExW(util::LongPathForm(name).c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// `name` as a full path, its separators '\\', none at its end, case folded
// (FoldedCase) for comparing; empty when it cannot be told.
std::wstring ComparedPath(const std::string& name) {
  // Windows makes a device of such a name ("\\.\CON"), whatever its folder:
  // two of them would compare equal though they name no file.
  if (DeviceName(name)) return {};
  std::error_code error;
  std::wstring full =
      fs::absolute(util::Utf8ToWide(name), error).lexically_normal().make_preferred().wstring();
  if (error) return {};
  while (full.size() > 1 && full.back() == L'\\') full.pop_back();
  return FoldedCase(full);
}

// The files that the files and folders `options` name make up, in order: a
// file as it is, a folder as the playlists below it; each with its OUT under
// --into when the command `writes`. The folders listed go to `entered`.
std::vector<CollectionFile> ListFiles(const Options& options, bool writes,
                                      std::vector<EnteredFolder>* entered) {
  std::vector<CollectionFile> files;
  for (const std::string& given : options.files) {
    if (!IsFolder(given)) {
      const fs::path name = fs::path(util::Utf8ToWide(given)).filename();
      files.push_back({given,
                       writes ? OutName(options.into, name) : std::string(),
                       SizeOf(util::Utf8ToWide(given)),
                       {},
                       {}});
      continue;
    }
    for (const fs::path& relative : FolderPlaylists(given, options.command, entered)) {
      const std::string in = NameBelow(given, relative);
      files.push_back({in,
                       writes ? OutName(options.into, relative) : std::string(),
                       SizeOf(util::Utf8ToWide(in)),
                       given,
                       {}});
    }
  }
  return files;
}

// Two INs into one OUT would leave one of them unwritten, whichever came
// last: throws UsageError for the first OUT that two files share.
void RefuseSharedOuts(const std::vector<CollectionFile>& files) {
  std::map<std::wstring, const CollectionFile*> outs;
  for (const CollectionFile& file : files) {
    // Its own run refuses it, whatever it is written to.
    if (RefusedForItsName(file)) continue;
    const auto [at, fresh] = outs.emplace(FoldedCase(util::Utf8ToWide(file.out)), &file);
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
  const DWORD attributes = GetFileAttributesW(util::LongPathForm(util::Utf8ToWide(name)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<CollectionFile> PlanCollection(const Options& options) {
  const bool writes = options.command != Command::kRead;
  std::vector<EnteredFolder> entered;
  std::vector<CollectionFile> files = ListFiles(options, writes, &entered);
  // Whatever a collection would write wrongly is refused before anything
  // is written.
  if (writes) {
    RefuseSharedOuts(files);
    RefuseOutsOverIns(files);
    RefuseOutsInFolderIns(options.files, files);
  }
  RequireOutsideIns(options, files, entered);
  return files;
}

std::vector<std::string> FoldersWithoutPlaylists(const Options& options,
                                                 const std::vector<CollectionFile>& files) {
  std::vector<std::string> empty;
  for (const std::string& given : options.files) {
    if (!IsFolder(given)) continue;
    const bool holds = std::any_of(files.begin(), files.end(), [&](const CollectionFile& file) {
      return file.folder == given;
    });
    if (!holds) empty.push_back(given);
  }
  return empty;
}

void MakeOutFolders(const std::vector<CollectionFile>& files) {
  std::vector<std::string> folders;
  for (const CollectionFile& file : files) {
    if (file.out.empty()) continue;
    std::string folder =
        util::WideToUtf8(fs::path(util::Utf8ToWide(file.out)).parent_path().wstring());
    if (folders.empty() || folders.back() != folder) folders.push_back(std::move(folder));
  }
  MakeFolders(folders);
}

}  // namespace jek::plhost
