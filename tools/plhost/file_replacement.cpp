#include "tools/plhost/file_replacement.h"

#include "host/plugin.h"
#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "util/grown_text.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

constexpr std::wstring_view kTempMark = L".plhost-";
constexpr std::wstring_view kTempEnd = L".tmp";
constexpr std::size_t kNameKept = 64;

// The folder part of `path` with its last separator ("dir\", "C:\", ""), and
// the name after it.
std::size_t NameStart(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return slash + 1;
  return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// `path` without the "\\?\" prefix of the long form.
std::wstring Plain(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

// A path for messages.
std::string Shown(const std::wstring& path) { return host::WideToUtf8(Plain(path)); }

// The file a symbolic link at `path` leads to, as a full path; empty when
// it leads nowhere.
std::wstring LinkTarget(const std::wstring& path) {
  const host::UniqueHandle file(
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return {};
  return util::GrownText(MAX_PATH, [&file](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(file.get(), buffer, size, 0);
  });
}

// The process id in a temporary name of ours, or 0 when it holds none.
unsigned long TempOwner(std::wstring_view name) {
  if (!name.starts_with(L".") || !name.ends_with(kTempEnd)) return 0;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::wstring_view::npos) return 0;
  const std::wstring_view digits =
      name.substr(mark + kTempMark.size(), name.size() - kTempEnd.size() - mark - kTempMark.size());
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
  // A process whose image cannot be told may be a plhost: it is left alone.
  if (image.empty()) return true;
  for (wchar_t& c : image) c = static_cast<wchar_t>(towlower(c));
  return image.ends_with(L"plhost.exe");
}

struct FindTraits {
  using Value = HANDLE;
  static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(Value find) noexcept { return FindClose(find) != 0; }
};

// Removes the temporary files that runs no longer running left in `folder`
// (the file API's form, ending in a separator or empty), each told.
void RemoveLeftTemporaries(const std::wstring& folder, const std::string& shown_folder) {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern =
      folder + L".*" + std::wstring(kTempMark) + L"*" + std::wstring(kTempEnd);
  const host::UniqueResource<FindTraits> find(FindFirstFileW(pattern.c_str(), &found));
  if (!find.valid()) return;
  do {
    const std::wstring name = found.cFileName;
    const unsigned long pid = TempOwner(name);
    if (pid == 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::string shown = Quoted(shown_folder + host::WideToUtf8(name));
    if (IsRunningPlhost(pid)) {
      WriteErr("plhost: " + shown + " belongs to plhost process " + std::to_string(pid) +
               ", which is still running; it was left as it is\n");
    } else if (DeleteFileW((folder + name).c_str())) {
      WriteErr("plhost: removed " + shown + ", left by a plhost run that was stopped\n");
    } else {
      WriteErr("plhost: " + shown +
               " was left by a plhost run that was stopped and cannot be removed: " +
               host::SystemErrorText(GetLastError()) + "\n");
    }
  } while (FindNextFileW(find.get(), &found));
}

// Throws FileError unless a new file can be made at `target`, where the file
// API sees none: a symbolic link to a missing file looks like nothing to it
// (under Wine), and moving a file there would cut the link. The probe file
// goes at once.
void RequireNothingAt(const std::wstring& target, const std::string& path) {
  host::UniqueHandle probe(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (probe.valid()) return;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    throw FileError(Quoted(path) +
                    " is a link to a file that does not exist; it was left as it is");
  }
  SetLastError(error);
  ThrowFileError("cannot create " + Quoted(path));
}

}  // namespace

std::wstring TemporaryName(std::wstring_view name, unsigned long pid) {
  std::size_t kept = std::min(name.size(), kNameKept);
  // A surrogate pair is kept whole or not at all.
  if (kept < name.size() && kept > 0 && name[kept - 1] >= 0xD800 && name[kept - 1] < 0xDC00) --kept;
  return L"." + std::wstring(name.substr(0, kept)) + std::wstring(kTempMark) +
         std::to_wstring(pid) + std::wstring(kTempEnd);
}

FileReplacement::FileReplacement(const std::string& path) : path_(path) {
  std::wstring target = host::FullPath(host::Utf8ToWide(path));
  bool linked = false;
  DWORD attributes = GetFileAttributesW(host::LongPathForm(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A link (a reparse point on Windows, a symbolic link that Wine shows
    // as a plain file) is replaced at its target, so that it stays a link.
    const std::wstring final_path = LinkTarget(host::LongPathForm(target));
    if (final_path.empty() && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      throw FileError(Quoted(path) +
                      " is a link whose target cannot be found; it was left as it is");
    }
    if (!final_path.empty()) {
      const std::wstring plain = host::FullPath(Plain(final_path));
      if (CompareStringOrdinal(plain.c_str(), static_cast<int>(plain.size()), target.c_str(),
                               static_cast<int>(target.size()), TRUE) != CSTR_EQUAL) {
        target = plain;
        linked = true;
        attributes = GetFileAttributesW(host::LongPathForm(target).c_str());
      }
    }
  } else if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND &&
             GetLastError() != ERROR_PATH_NOT_FOUND) {
    ThrowFileError("cannot replace " + Quoted(path));
  }
  // ReplaceFileW wants full paths (Wine's refuses relative ones).
  target_ = host::LongPathForm(target);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      throw FileError(Quoted(path) + " is a folder; it cannot be replaced by a playlist");
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      throw FileError(Quoted(path) + " is read-only; it was left as it is");
    }
    const host::UniqueHandle file(
        CreateFileW(target_.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    0, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (file.valid() && GetFileInformationByHandle(file.get(), &information) &&
        information.nNumberOfLinks > 1) {
      throw FileError(Quoted(path) + " has " + std::to_string(information.nNumberOfLinks) +
                      " names (hard links), which replacing it would part; it was left as it is");
    }
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) RequireNothingAt(target_, path);
  attributes_ = attributes;

  const std::size_t name_start = NameStart(target);
  const std::wstring folder = target.substr(0, name_start);
  const std::wstring name = TemporaryName(target.substr(name_start), GetCurrentProcessId());
  // Messages name the folder as given, or the link target's.
  const std::wstring given = host::Utf8ToWide(path);
  const std::string shown_folder =
      linked ? Shown(folder) : host::WideToUtf8(given.substr(0, NameStart(given)));
  RemoveLeftTemporaries(host::LongPathForm(folder), shown_folder);
  temp_ = host::LongPathForm(folder + name);
  temp_name_ = shown_folder + host::WideToUtf8(name);
  file_ = host::UniqueHandle(CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.valid()) {
    ThrowFileError("cannot create the temporary file " + Quoted(temp_name_) + " for " +
                   Quoted(path));
  }
  output_ = std::make_unique<BufferedOutput>(
      file_.get(), "the new " + Quoted(path) + " (temporary file " + Quoted(temp_name_) + ")",
      CP_ACP);
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  file_.Close();
  DeleteFileW(temp_.c_str());
}

void FileReplacement::Commit() {
  const std::string what =
      "the new " + Quoted(path_) + " (temporary file " + Quoted(temp_name_) + ")";
  output_->Flush();
  if (!FlushFileBuffers(file_.get())) ThrowFileError("cannot flush " + what);
  if (!file_.Close()) ThrowFileError("cannot close " + what);
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes_ == INVALID_FILE_ATTRIBUTES) {
    if (!MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH)) {
      ThrowFileError("cannot create " + Quoted(path_));
    }
  } else {
    // ReplaceFileW keeps them on Windows; set here too for file systems where
    // it does not.
    const DWORD kept = attributes_ & kKept;
    SetFileAttributesW(temp_.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    if (!ReplaceFileW(target_.c_str(), temp_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                      nullptr, nullptr)) {
      ThrowFileError("cannot replace " + Quoted(path_));
    }
  }
  committed_ = true;
}

std::string UnchangedText(const std::string& path, bool exists) {
  return Quoted(path) + (exists ? " left as it was" : " not written");
}

std::string FileReplacement::Unchanged() const {
  return UnchangedText(path_, attributes_ != INVALID_FILE_ATTRIBUTES);
}

bool FileReplacement::CommitUnlessLossy(int64_t losses, bool force) {
  if (losses > 0 && !force && attributes_ != INVALID_FILE_ATTRIBUTES) {
    WriteErr("plhost: " + Quoted(path_) + " left as it was; --force replaces it\n");
    return false;
  }
  Commit();
  return true;
}

}  // namespace jek::plhost
