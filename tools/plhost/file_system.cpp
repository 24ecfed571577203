// SPDX-License-Identifier: MIT
#include "tools/plhost/file_system.h"

#include "tools/plhost/interruption.h"
#include "util/grown_text.h"

namespace jek::plhost {
namespace {

// Each operation forwards to one Windows call and gives its result as a bool, with GetLastError()
// left for the caller. Callers reach the operations through Files(), which picks the object a
// FileSystemInUse put in place, or else the one system object made here on first use. A FileHandle
// closes through whatever Files() gives at that moment, not through the object that opened it.
FileSystem& SystemFiles() noexcept {
  static FileSystem files;
  return files;
}

FileSystem* in_use = nullptr;

}  // namespace

HANDLE FileSystem::Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                        DWORD flags) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool FileSystem::Read(HANDLE file, void* buffer, DWORD size, DWORD* got) {
  return ReadFile(file, buffer, size, got, nullptr) != 0;
}

bool FileSystem::Write(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
  if (!IsAbandonedFile(file)) return WriteFile(file, bytes, size, written, nullptr) != 0;
  // A named local, so that it lasts until WriteFile has returned.
  const UncutWork uncut;
  return WriteFile(file, bytes, size, written, nullptr) != 0;
}

bool FileSystem::Flush(HANDLE file) { return FlushFileBuffers(file) != 0; }

bool FileSystem::Close(HANDLE file) { return CloseHandle(file) != 0; }

bool FileSystem::Replace(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FileSystem::Rename(const std::wstring& from, const std::wstring& to) {
  // Without MOVEFILE_REPLACE_EXISTING this fails when `to` exists, so a name already taken is
  // never overwritten.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool FileSystem::Delete(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

std::wstring FileSystem::LongName(const std::wstring& path) {
  return util::GrownText(MAX_PATH, [&path](wchar_t* buffer, DWORD size) {
    return GetLongPathNameW(path.c_str(), buffer, size);
  });
}

FileSystem& Files() noexcept { return in_use != nullptr ? *in_use : SystemFiles(); }

FileHandle OpenToLookAt(const std::wstring& path) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  return FileHandle(Files().Open(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS));
}

// Keeps the earlier object for the destructor to restore, so nested uses must end in reverse
// order.
FileSystemInUse::FileSystemInUse(FileSystem& files) noexcept : before_(in_use) { in_use = &files; }

FileSystemInUse::~FileSystemInUse() { in_use = before_; }

}  // namespace jek::plhost
