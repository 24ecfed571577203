// SPDX-License-Identifier: MIT
#include "tools/plhost/file_replacement.h"

#include "host/plugin.h"
#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_names.h"
#include "tools/plhost/file_system.h"
#include "tools/plhost/planned_out.h"
#include "tools/plhost/playlist_lines.h"
#include "util/grown_text.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

constexpr std::wstring_view kTempMark = L".plhost-";
constexpr std::wstring_view kTempEnd = L".tmp";
constexpr std::size_t kNameKept = 64;
// Names of a temporary file tried before giving up: other files may hold
// the first ones (a run of the same process id under another Wine prefix,
// or any file at all).
constexpr unsigned kTempAttempts = 100;

// The folder part of `path` with its last separator ("dir\", "C:\", ""), and
// the name after it.
std::size_t NameStart(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return slash + 1;
  return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// `folder` (ending in a separator or empty) as the folder's own name: "dir",
// "C:\\", ".".
std::wstring FolderItself(const std::wstring& folder) {
  if (folder.empty()) return L".";
  if (folder.size() == 2 && folder[1] == L':') return folder;
  if (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
      folder[folder.size() - 2] != L':') {
    return folder.substr(0, folder.size() - 1);
  }
  return folder;
}

// A path for messages.
std::string Shown(const std::wstring& path) { return util::WideToUtf8(PlainPath(path)); }

// The file a symbolic link at `path` leads to, as a full path; empty when
// it leads nowhere.
std::wstring LinkTarget(const std::wstring& path) {
  const FileHandle file(
      Files().Open(path, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!file.valid()) return {};
  return util::GrownText(MAX_PATH, [&file](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(file.get(), buffer, size, 0);
  });
}

// The process id in a temporary name of ours (".NAME.plhost-PID.tmp" or
// ".NAME.plhost-PID-N.tmp"), or 0 when it holds none.
unsigned long TempOwner(std::wstring_view name) {
  if (!name.starts_with(L".") || !name.ends_with(kTempEnd)) return 0;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::wstring_view::npos) return 0;
  std::wstring_view digits =
      name.substr(mark + kTempMark.size(), name.size() - kTempEnd.size() - mark - kTempMark.size());
  const std::size_t dash = digits.find(L'-');
  if (dash != std::wstring_view::npos) {
    const std::wstring_view attempt = digits.substr(dash + 1);
    if (attempt.empty() || attempt.find_first_not_of(L"0123456789") != std::wstring_view::npos) {
      return 0;
    }
    digits = digits.substr(0, dash);
  }
  if (digits.empty() || digits.size() > 10) return 0;
  unsigned long pid = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') return 0;
    pid = pid * 10 + static_cast<unsigned long>(c - L'0');
  }
  return pid;
}

// Whether process `pid` is a running plhost (other than this one).
bool IsRunningPlhost(unsigned long pid) {
  if (pid == GetCurrentProcessId()) return false;
  const host::UniqueKernelHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.valid()) return false;
  DWORD code = 0;
  if (GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE) return false;
  std::wstring image = util::GrownText(MAX_PATH, [&process](wchar_t* buffer, DWORD size) {
    DWORD length = size;
    if (QueryFullProcessImageNameW(process.get(), 0, buffer, &length)) return length;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? size : DWORD{0};
  });
  // A process whose image cannot be told may be a plhost.
  if (image.empty()) return true;
  for (wchar_t& c : image) c = static_cast<wchar_t>(towlower(c));
  return image.ends_with(L"plhost.exe");
}

// Whether a handle that shares nothing holds the file at `path` open, as a
// run holds its temporary file from its making until it puts it in place.
// The probe shares everything, so that it keeps no one from renaming or
// removing the file meanwhile.
bool HeldOpen(const std::wstring& path) {
  const FileHandle probe(Files().Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING, 0));
  return !probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// Whether `written` (a file's time of last writing) comes before this
// process began.
bool BeforeThisRun(const FILETIME& written) {
  FILETIME created{};
  FILETIME ended{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return true;
  return CompareFileTime(&written, &created) < 0;
}

// Tells of each file in `folder` (the file API's form, ending in a separator
// or empty) named like the temporary file of a plhost run that is not
// running here, and how to remove it. The process id in the name proves
// nothing by itself (Wine gives the ids of ended processes again, the first
// process of each new Wine server the same one): a file is the live one of
// another run only when a plhost of that id runs and the file is held open
// by a handle that shares nothing, or was written since this run began.
// This run's own temporary file is not made yet, so a file of this process's
// id is a leftover too. Removes nothing: such a file may be anything (the
// playlist being read, the live file of a run that this process cannot see,
// under another Wine prefix).
void ReportLeftTemporaries(const std::wstring& folder, const std::string& shown_folder) {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern =
      folder + L".*" + std::wstring(kTempMark) + L"*" + std::wstring(kTempEnd);
  const UniqueFind find(FindFirstFileW(pattern.c_str(), &found));
  if (!find.valid()) return;
  do {
    const std::wstring name = found.cFileName;
    const unsigned long pid = TempOwner(name);
    if (pid == 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (IsRunningPlhost(pid) &&
        (HeldOpen(folder + name) || !BeforeThisRun(found.ftLastWriteTime))) {
      continue;
    }
    const std::string shown = shown_folder + util::WideToUtf8(name);
    WriteErr("plhost: " + Quoted(shown) +
             " looks left by a plhost run that was stopped; plhost removes no file it did not "
             "make, so it is still there (del \"" +
             shown + "\" removes it)\n");
  } while (FindNextFileW(find.get(), &found));
}

// Throws FileError when no file can have the name `path`, for its length
// (TooLongName).
void RequireNameThatFits(const std::string& path) {
  if (const auto too_long = TooLongName(path)) {
    throw FileError("cannot create " + Quoted(path) + ": " + *too_long + "; " +
                    UnchangedText(path, false));
  }
}

// Throws FileError unless a new file can be made at `target`, where the file
// API sees none: a symbolic link to a missing file looks like nothing to it
// (under Wine), and moving a file there would cut the link. The probe file
// goes at once.
void RequireNothingAt(const std::wstring& target, const std::string& path) {
  FileHandle probe(Files().Open(target, GENERIC_WRITE, 0, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE));
  if (probe.valid()) return;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    throw FileError(Quoted(path) +
                    " is a link to a file that does not exist; it was left as it is");
  }
  RequireNameThatFits(path);
  if (const auto drive = MissingDrive(path)) {
    throw FileError("cannot create " + Quoted(path) + ": " + *drive + "; " +
                    UnchangedText(path, false));
  }
  SetLastError(error);
  ThrowFileError("cannot create " + Quoted(path), "; " + UnchangedText(path, false));
}

// A refusal of OUT's name, in the words of a refused OUT.
[[noreturn]] void RefuseName(const FileError& error) {
  throw FileError(std::string(error.what()) + "; no file was changed");
}

}  // namespace

void RequireOutputName(const std::string& path) {
  try {
    RequireFileName(path);
  } catch (const FileError& error) {
    RefuseName(error);
  }
}

std::wstring TemporaryName(std::wstring_view name, unsigned long pid, unsigned attempt) {
  std::size_t kept = std::min(name.size(), kNameKept);
  // A surrogate pair is kept whole or not at all.
  if (kept < name.size() && kept > 0 && name[kept - 1] >= 0xD800 && name[kept - 1] < 0xDC00) --kept;
  const std::wstring run =
      std::to_wstring(pid) + (attempt == 0 ? L"" : L"-" + std::to_wstring(attempt));
  return L"." + std::wstring(name.substr(0, kept)) + std::wstring(kTempMark) + run +
         std::wstring(kTempEnd);
}

namespace {

// Throws FileError, in the words of a refused OUT, unless `path` is a name
// that a new file can have, spelled as the file system keeps it.
void RequireReplaceableName(const std::string& path) {
  RequireOutputName(path);
  try {
    RequireExactName(path);
  } catch (const FileError& error) {
    RefuseName(error);
  }
}

// The file that OUT names: a full path, whether it was reached through a
// link, and its attributes (INVALID_FILE_ATTRIBUTES when there is none).
struct Target {
  std::wstring path;
  bool linked = false;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
};

// The target of the link `target` (OUT, `path` as given) when the link
// leads to another file, checked to have the link's extension; `target`
// itself when it is no link. Throws FileError for a link whose target
// cannot be found or has another extension.
std::optional<std::wstring> LinkedFile(const std::wstring& target, DWORD attributes,
                                       const std::string& path) {
  const std::wstring final_path = LinkTarget(util::LongPathForm(target));
  if (final_path.empty() && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    throw FileError(Quoted(path) + " is a link whose target cannot be found; it was left as it is");
  }
  if (final_path.empty()) return std::nullopt;
  const std::wstring plain = util::FullPath(PlainPath(final_path));
  if (CompareStringOrdinal(plain.c_str(), static_cast<int>(plain.size()), target.c_str(),
                           static_cast<int>(target.size()), TRUE) == CSTR_EQUAL) {
    return std::nullopt;
  }
  // The file replaced is the target: the extension that made OUT a
  // playlist of the plug-in's must be the target's too, or a link would let
  // any file (another player's playlist, IN itself) be written over as one.
  const std::wstring_view link_ext = ExtensionOf(target);
  const std::wstring_view target_ext = ExtensionOf(plain);
  if (CompareStringOrdinal(link_ext.data(), static_cast<int>(link_ext.size()), target_ext.data(),
                           static_cast<int>(target_ext.size()), TRUE) != CSTR_EQUAL) {
    throw FileError(Quoted(path) + " is a link to " + Quoted(util::WideToUtf8(plain)) +
                    ", which has another extension; it was left as it is");
  }
  return plain;
}

// Throws FileError for OUT (`path` as given, `target` its full path) whose
// attributes could not be read for `error`, other than there being no such
// file: the name does not fit, is invalid, names no disk file, or whether
// anything is there cannot be told.
[[noreturn]] void RefuseUnknownTarget(const std::string& path, const std::wstring& target,
                                      DWORD error) {
  RequireNameThatFits(path);
  if (error == ERROR_INVALID_NAME) throw FileError(InvalidNameText(path) + "; no file was changed");
  const FileHandle probe(
      Files().Open(util::LongPathForm(target), FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
  if (probe.valid()) {
    if (const auto kind = NotADiskFile(probe.get())) {
      throw FileError(Quoted(path) + " is " + *kind +
                      "; it cannot be replaced by a playlist, and was left as it is");
    }
  }
  // Whether anything is there cannot be told: only that nothing changed.
  SetLastError(error);
  ThrowFileError("cannot replace " + Quoted(path), "; no file was changed");
}

// The file OUT (`path` as given) replaces: a link (a reparse point on
// Windows, a symbolic link that Wine shows as a plain file) is replaced at
// its target, so that it stays a link; an 8.3 short name of the target is
// the target, replaced under its long name, which the rename would
// otherwise take from it. Throws FileError as LinkedFile and
// RefuseUnknownTarget.
Target FindTarget(const std::string& path) {
  Target target{util::FullPath(util::Utf8ToWide(path))};
  target.attributes = GetFileAttributesW(util::LongPathForm(target.path).c_str());
  if (target.attributes != INVALID_FILE_ATTRIBUTES &&
      !(target.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (std::optional<std::wstring> linked = LinkedFile(target.path, target.attributes, path)) {
      target.path = std::move(*linked);
      target.linked = true;
      target.attributes = GetFileAttributesW(util::LongPathForm(target.path).c_str());
    }
  } else if (target.attributes == INVALID_FILE_ATTRIBUTES &&
             GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    RefuseUnknownTarget(path, target.path, GetLastError());
  }
  if (target.attributes != INVALID_FILE_ATTRIBUTES && !target.linked) {
    target.path = LongPathOf(target.path);
  }
  return target;
}

// The identity of the existing file at `target` (the file API's form; OUT,
// `path` as given, with `attributes`), when it can be told. Throws
// FileError unless it is a disk file that can be replaced: no folder, not
// read-only, with one name only (hard links, which replacing it would part).
std::optional<FileIdentity> RequireReplaceableFile(const std::string& path,
                                                   const std::wstring& target, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw FileError(Quoted(path) + " is a folder; it cannot be replaced by a playlist");
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    throw FileError(Quoted(path) + " is read-only; it was left as it is");
  }
  const FileHandle file(Files().Open(target, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
  if (!file.valid()) {
    ThrowFileError("cannot open " + Quoted(path) + " to replace it",
                   "; " + UnchangedText(path, true));
  }
  if (const auto kind = NotADiskFile(file.get())) {
    throw FileError(Quoted(path) + " is " + *kind +
                    "; it cannot be replaced by a playlist, and was left as it is");
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  if (information.nNumberOfLinks > 1) {
    throw FileError(Quoted(path) + " has " + std::to_string(information.nNumberOfLinks) +
                    " names (hard links), which replacing it would part; it was left as it is");
  }
  return IdentityFrom(information);
}

// Throws FileError, in the words of a refused OUT, unless `target` is the
// one file that OUT (`path` as given) answers to, its name in `name_case`.
void RequireOneFile(const std::string& path, const std::wstring& target, NameCase name_case) {
  try {
    RequireOneFileAnswers(path, target, name_case);
  } catch (const FileError& error) {
    RefuseName(error);
  }
}

// The folder of the temporary file as messages name it: the folder of OUT
// (`path`) as given, or the link target's `folder`.
std::string ShownFolder(const std::string& path, const std::wstring& folder, bool linked) {
  if (linked) return Shown(folder);
  const std::wstring given = util::Utf8ToWide(path);
  return util::WideToUtf8(given.substr(0, NameStart(given)));
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path, const std::string& input) : path_(path) {
  RequireReplaceableName(path);
  // A collection's OUT is what the collection saw before it began.
  try {
    RequireOutAsPlanned(path);
  } catch (const FileError& error) {
    throw FileError(error.what() + std::string("; no file was changed"));
  }
  const Target target = FindTarget(path);
  // MoveFileExW and the identity checks want full paths.
  target_ = util::LongPathForm(target.path);
  if (target.attributes != INVALID_FILE_ATTRIBUTES) {
    target_identity_ = RequireReplaceableFile(path, target_, target.attributes);
    if (!input.empty()) RequireOtherThanInput(input);
  }
  // A link's target is named by the link, in whatever case it has.
  target_case_ = target.linked ? NameCase::kAny : NameCase::kExact;
  RequireOneFile(path, target.path, target_case_);
  if (target.attributes == INVALID_FILE_ATTRIBUTES) RequireNothingAt(target_, path);
  attributes_ = target.attributes;

  const std::size_t name_start = NameStart(target.path);
  const std::wstring folder = target.path.substr(0, name_start);
  const std::string shown_folder = ShownFolder(path, folder, target.linked);
  folder_ = folder;
  folder_sight_ = FolderSight(FolderItself(folder));
  shown_folder_ = util::WideToUtf8(FolderItself(util::Utf8ToWide(shown_folder)));
  ReportLeftTemporaries(util::LongPathForm(folder), shown_folder);
  // Made, and named to Ctrl-C's ending, as one piece of work: no ending
  // comes between, which would leave the file unknown to it.
  const UncutWork uncut;
  CreateTemporary(folder, target.path.substr(name_start), shown_folder);
  try {
    output_ = std::make_unique<BufferedOutput>(
        file_.get(), "the new " + Quoted(path) + " (temporary file " + Quoted(temp_name_) + ")",
        CP_ACP);
  } catch (...) {
    // (No destructor runs for an object not made.)
    Files().Delete(file_.get());
    throw;
  }
  SetAbandonedWork(this, file_.get());
}

void FileReplacement::RequireOtherThanInput(const std::string& input) const {
  if (!target_identity_) return;
  const FileHandle file(
      Files().Open(FileApiPath(input), FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
  if (!file.valid() || IdentityOf(file.get()) != target_identity_) return;
  // "convert X X": the name given twice, a playlist rewritten in place.
  if (SameName(input, path_)) return;
  throw FileError(Quoted(path_) + " names the playlist being read, " + Quoted(input) +
                  ", by another name (a link); it was left as it is");
}

void FileReplacement::CreateTemporary(const std::wstring& folder, const std::wstring& name,
                                      const std::string& shown_folder) {
  for (unsigned attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::wstring temp_name = TemporaryName(name, GetCurrentProcessId(), attempt);
    temp_ = util::LongPathForm(folder + temp_name);
    temp_name_ = shown_folder + util::WideToUtf8(temp_name);
    // A new file or none: a file of that name is never touched.
    file_ = FileHandle(
        Files().Open(temp_, GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    if (file_.valid()) {
      temp_identity_ = IdentityOf(file_.get());
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  ThrowFileError("cannot create the temporary file " + Quoted(temp_name_) + " for " + Quoted(path_),
                 "; " + UnchangedText(path_, attributes_ != INVALID_FILE_ATTRIBUTES));
}

std::optional<FileIdentity> FileReplacement::TargetIdentity() const {
  const FileHandle file(Files().Open(target_, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
  if (!file.valid()) return std::nullopt;
  return IdentityOf(file.get());
}

bool FileReplacement::FolderMoved() const {
  return FolderSight(FolderItself(folder_)) != folder_sight_;
}

void FileReplacement::RequireSameFolder() const {
  if (FolderMoved()) {
    throw FileError(Quoted(path_) + ": " + MovedFolderText(shown_folder_));
  }
}

void FileReplacement::RequireStillReplaceable() const {
  // What the start refused, made since by another program.
  const DWORD attributes = GetFileAttributesW(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    throw FileError(Quoted(path_) + " was made read-only while plhost ran");
  }
  const FileHandle file(Files().Open(target_, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
  BY_HANDLE_FILE_INFORMATION information{};
  if (file.valid() && GetFileInformationByHandle(file.get(), &information) &&
      information.nNumberOfLinks > 1) {
    throw FileError(Quoted(path_) + " was given " + std::to_string(information.nNumberOfLinks) +
                    " names (hard links) while plhost ran, which replacing it would part");
  }
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  // Ctrl-C's ending no longer comes: the file is this thread's to remove.
  EndRunHere();
  SetAbandonedWork(nullptr, INVALID_HANDLE_VALUE);
  RemoveTemporary();
}

std::string FileReplacement::Abandon() noexcept {
  try {
    RemoveTemporary();
    return "; " + Unchanged();
  } catch (...) {  // out of memory: the line says no more than "interrupted"
    return {};
  }
}

void FileReplacement::RemoveTemporary() noexcept {
  DWORD error = 0;
  if (file_.valid()) {
    if (!Files().Delete(file_.get())) error = GetLastError();
    file_.Close();
  } else {
    // Closed by a Commit that failed later: the file of that name is
    // removed only when it is still the one this run made.
    const FileHandle file(
        Files().Open(temp_, DELETE | FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
    if (!file.valid()) {
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    } else if (!temp_identity_ || IdentityOf(file.get()) != temp_identity_) {
      return;  // another file has the name now, which is not this run's to remove
    } else if (!Files().Delete(file.get())) {
      error = GetLastError();
    }
  }
  // Told only when it is there: a removal the system took may still fail
  // (under Wine, in a folder that refuses it), and a file whose folder went
  // is gone with it.
  const DWORD attributes = GetFileAttributesW(temp_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
    TellMovedTemporary();
    return;
  }
  try {
    std::string why = error != 0 ? host::SystemErrorText(error)
                                 : std::string("the system took the removal, but did not make it");
    if (why.ends_with('.')) why.pop_back();
    const bool there = attributes != INVALID_FILE_ATTRIBUTES;
    WriteErr("plhost: cannot remove this run's temporary file " + Quoted(temp_name_) + ": " + why +
             (there ? "; it is still there" : "; it may still be there") + " (del \"" + temp_name_ +
             "\" removes it)\n");
  } catch (...) {  // NOLINT(bugprone-empty-catch): out of memory; there is nowhere to tell it
  }
}

void FileReplacement::TellMovedTemporary() const noexcept {
  try {
    // A removal by the handle is made at the file's name as it was opened
    // (under Wine), which the folder no longer has: the file may be where
    // the folder went.
    // Told when another folder has the folder's name: nothing there may be
    // a folder removed with the file in it.
    const std::string now = FolderSight(FolderItself(folder_));
    if (now.empty() || now == folder_sight_) return;
    WriteErr("plhost: this run's temporary file " + Quoted(temp_name_) +
             " may be left where its folder went: " + MovedFolderText(shown_folder_) + " (del \"" +
             util::WideToUtf8(temp_.substr(NameStart(temp_))) + "\" in that folder removes it)\n");
  } catch (...) {  // NOLINT(bugprone-empty-catch): out of memory; there is nowhere to tell it
  }
}

void FileReplacement::Commit() {
  // From here on Ctrl-C's ending does not come: the rename is done whole,
  // and this thread tells what became of OUT. A Ctrl-C noted before (while
  // the plug-in wrote the last piece, say) keeps OUT as it was.
  EndRunHere();
  ThrowIfInterrupted();
  SetAbandonedWork(nullptr, INVALID_HANDLE_VALUE);
  const std::string what =
      "the new " + Quoted(path_) + " (temporary file " + Quoted(temp_name_) + ")";
  output_->Flush();
  if (!Files().Flush(file_.get())) ThrowFileError("cannot flush " + what);
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes_ != INVALID_FILE_ATTRIBUTES && (attributes_ & kKept) != 0) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes_ & kKept;
    SetFileInformationByHandle(file_.get(), FileBasicInfo, &basic, sizeof basic);
  }
  const std::string changed = Quoted(path_) +
                              " is no longer the file it was when plhost began (another program "
                              "replaced, removed or made it)";
  // (ReplacingOut adds what became of OUT to these.) Refused while the
  // temporary file is open: it is removed by its handle, wherever its
  // folder went.
  if (TargetIdentity() != target_identity_) throw FileError(changed);
  RequireSameFolder();
  RequireOutAsPlanned(path_);
  if (!file_.Close()) ThrowFileError("cannot close " + what);
  if (TargetIdentity() != target_identity_) throw FileError(changed);
  if (attributes_ != INVALID_FILE_ATTRIBUTES) RequireStillReplaceable();
  RequireOneFileAnswers(path_, PlainPath(target_), target_case_);
  if (attributes_ == INVALID_FILE_ATTRIBUTES) {
    if (!Files().Rename(temp_, target_)) ThrowFileError("cannot create " + Quoted(path_));
  } else if (!Files().Replace(temp_, target_)) {
    ThrowFileError("cannot replace " + Quoted(path_));
  }
  committed_ = true;
  // A name that cannot be opened now proves nothing either way.
  const std::optional<FileIdentity> now = TargetIdentity();
  if (now && now != temp_identity_) {
    // Not a FileError: OUT was not left as it was.
    throw std::runtime_error(Quoted(path_) +
                             " was replaced, but its name leads to another file than the new "
                             "text now (another program changed it at the same moment)");
  }
}

std::string UnchangedText(const std::string& path, bool exists) {
  return Quoted(path) + (exists ? " left as it was" : " not written");
}

std::string FileReplacement::Unchanged() const {
  const bool existed = attributes_ != INVALID_FILE_ATTRIBUTES;
  if (!existed) return UnchangedText(path_, false);
  // "Left as it was" only of a file that is still there: what another
  // program did to OUT meanwhile is told instead. A name that cannot be
  // opened for another reason proves nothing either way.
  const FileHandle file(Files().Open(target_, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
  if (file.valid()) {
    const std::optional<FileIdentity> now = IdentityOf(file.get());
    if (!now || !target_identity_ || now == target_identity_) return UnchangedText(path_, true);
    return UnchangedText(path_, false) + "; another program put another file in its place";
  }
  if (GetLastError() == ERROR_FILE_NOT_FOUND) {
    return UnchangedText(path_, false) + "; it no longer exists (another program removed it)";
  }
  if (GetLastError() == ERROR_PATH_NOT_FOUND) {
    return UnchangedText(path_, false) + "; its folder no longer exists";
  }
  // A folder is not opened as a file; it is no playlist left as it was.
  const DWORD attributes = GetFileAttributesW(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return UnchangedText(path_, false) + "; another program put a folder in its place";
  }
  return UnchangedText(path_, true);
}

bool FileReplacement::CommitUnlessLossy(int64_t losses, bool force) {
  if (losses > 0 && !force && attributes_ != INVALID_FILE_ATTRIBUTES) {
    const std::string unchanged = Unchanged();
    WriteErr("plhost: " + unchanged +
             (unchanged == UnchangedText(path_, true) ? "; --force replaces it\n" : "\n"));
    return false;
  }
  Commit();
  return true;
}

}  // namespace jek::plhost
