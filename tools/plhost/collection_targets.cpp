// SPDX-License-Identifier: MIT
#include "tools/plhost/collection_targets.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_names.h"
#include "tools/plhost/file_system.h"
#include "tools/plhost/planned_out.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

std::optional<FileIdentity> IdentityAt(const std::string& name) {
  const FileHandle file = OpenToLookAt(FileApiPath(name));
  if (!file.valid()) return std::nullopt;
  return IdentityOf(file.get());
}

// Where the file `name` would be made: the final path of the deepest
// folder of its full path that exists, then the parts below it. Empty when
// no folder of it can be opened. `finals` keeps the folders looked at.
std::wstring LandingPath(const std::string& name, std::map<std::wstring, std::wstring>& finals) {
  const std::wstring full = util::FullPath(util::Utf8ToWide(name));
  std::wstring below;
  for (std::size_t end = full.find_last_of(L'\\'); end != std::wstring::npos && end > 0;
       end = full.find_last_of(L'\\', end - 1)) {
    below = full.substr(end);
    const std::wstring folder = full.substr(0, end);
    auto [at, fresh] = finals.try_emplace(folder);
    if (fresh) at->second = FinalFolderPath(folder);
    if (!at->second.empty()) {
      std::wstring landing = at->second;
      while (landing.size() > 1 && landing.back() == L'\\') landing.pop_back();
      return landing + below;
    }
  }
  return {};
}

// Whether `path` lies inside the folder `folder` (both final paths), in
// any case.
bool Inside(const std::wstring& path, std::wstring folder) {
  while (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
  if (folder.empty() || path.size() <= folder.size() || path[folder.size()] != L'\\') return false;
  return CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

[[noreturn]] void RefuseOverIn(const CollectionFile& file, const CollectionFile& in) {
  const std::string which =
      &in == &file ? Quoted(in.in) + " itself by another name (a link)"
                   : Quoted(in.in) + " by another name (a link), a playlist the collection reads";
  throw UsageError(Quoted(file.in) + " would be written to " + Quoted(file.out) + ", which is " +
                   which +
                   "; a collection never rewrites its playlists: give --into another folder");
}

// An OUT that is an IN, whatever its name.
void RequireNoOutIsAnIn(const std::vector<CollectionFile>& files) {
  std::map<std::pair<DWORD, uint64_t>, const CollectionFile*> ins;
  for (const CollectionFile& file : files) {
    if (RefusedForItsName(file)) continue;
    if (const auto identity = IdentityAt(file.in)) {
      ins.emplace(std::pair(identity->volume, identity->index), &file);
    }
  }
  for (const CollectionFile& file : files) {
    if (RefusedForItsName(file)) continue;
    const auto identity = IdentityAt(file.out);
    if (!identity) continue;
    const auto in = ins.find(std::pair(identity->volume, identity->index));
    if (in != ins.end()) RefuseOverIn(file, *in->second);
  }
}

// An OUT inside a folder IN, whatever the names of the folders on its way.
void RequireNoOutInsideAFolderIn(const Options& options, const std::vector<CollectionFile>& files) {
  std::map<std::wstring, std::wstring> finals;
  for (const std::string& given : options.files) {
    if (!IsFolder(given)) continue;
    const std::wstring folder = FinalFolderPath(util::FullPath(util::Utf8ToWide(given)));
    if (folder.empty()) continue;
    for (const CollectionFile& file : files) {
      if (RefusedForItsName(file)) continue;
      const std::wstring landing = LandingPath(file.out, finals);
      if (!Inside(landing, folder)) continue;
      throw UsageError(Quoted(file.in) + " would be written to " + Quoted(file.out) + ", that is " +
                       Quoted(util::WideToUtf8(landing)) + " (through a link), inside the folder " +
                       Quoted(given) +
                       " that the collection reads; a later run would take it for one of its "
                       "playlists: give --into a folder outside " +
                       Quoted(given));
    }
  }
}

// The folder among `entered` that holds the file `out` would be, at any
// depth: the identity of each folder of its full path that exists is
// looked for among them. `identities` keeps the folders looked at.
const EnteredFolder* EnteredFolderHolding(
    const std::string& out, const std::map<std::pair<DWORD, uint64_t>, const EnteredFolder*>& by_id,
    std::map<std::wstring, std::optional<FileIdentity>>& identities) {
  const std::wstring full = util::FullPath(util::Utf8ToWide(out));
  for (std::size_t end = full.find_last_of(L'\\'); end != std::wstring::npos && end > 0;
       end = full.find_last_of(L'\\', end - 1)) {
    auto [at, fresh] = identities.try_emplace(full.substr(0, end));
    if (fresh) {
      const FileHandle folder = OpenToLookAt(util::LongPathForm(at->first));
      if (folder.valid()) at->second = IdentityOf(folder.get());
    }
    if (!at->second) continue;
    const auto found = by_id.find(std::pair(at->second->volume, at->second->index));
    if (found != by_id.end()) return found->second;
  }
  return nullptr;
}

// An OUT inside a folder that a folder IN's walk lists, whatever its
// spelling and the links that lead there.
void RequireNoOutInAnEnteredFolder(const Options& options, const std::vector<CollectionFile>& files,
                                   const std::vector<EnteredFolder>& entered) {
  std::map<std::pair<DWORD, uint64_t>, const EnteredFolder*> by_id;
  for (const EnteredFolder& folder : entered) {
    by_id.emplace(std::pair(folder.identity.volume, folder.identity.index), &folder);
  }
  if (by_id.empty()) return;
  std::map<std::wstring, std::optional<FileIdentity>> identities;
  for (const CollectionFile& file : files) {
    if (RefusedForItsName(file)) continue;
    const EnteredFolder* holder = EnteredFolderHolding(file.out, by_id, identities);
    if (holder == nullptr) continue;
    const auto given =
        std::find_if(options.files.begin(), options.files.end(),
                     [&](const std::string& name) { return holder->name.starts_with(name); });
    const std::string in = given == options.files.end() ? holder->name : *given;
    throw UsageError(Quoted(file.in) + " would be written to " + Quoted(file.out) +
                     ", inside the folder " + Quoted(holder->name) +
                     " by another name, which the collection reads; a later run would take it "
                     "for one of its playlists: give --into a folder outside " +
                     Quoted(in));
  }
}

}  // namespace

bool RefusedForItsName(const CollectionFile& file) {
  try {
    RequireFileName(file.in);
  } catch (const FileError&) {
    return true;
  }
  return false;
}

void RequireOutsideIns(const Options& options, const std::vector<CollectionFile>& files,
                       const std::vector<EnteredFolder>& entered) {
  if (options.command == Command::kRead) return;
  RequireNoOutIsAnIn(files);
  RequireNoOutInsideAFolderIn(options, files);
  RequireNoOutInAnEnteredFolder(options, files, entered);
}

}  // namespace jek::plhost
