/* SPDX-License-Identifier: MIT */
// The file operations that plhost's files go through: opening, reading,
// writing, flushing, closing, putting a new file in place of an old one,
// giving a new file its name and removing a file. The system's calls by
// default; the tests of the jek_plhost library put in one that fails a
// chosen call, to prove that every failure keeps plhost's promises.
#pragma once

#include <string>

#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::plhost {

// The operations, for telling which one failed.
enum class FileOperation { kOpen, kRead, kWrite, kFlush, kClose, kReplace, kRename, kDelete };

// Each call is the Windows call it names, with its results and its
// GetLastError(); none throws.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // CreateFileW(path, access, share, nullptr, disposition, flags, nullptr).
  virtual HANDLE Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                      DWORD flags);
  // ReadFile, WriteFile, FlushFileBuffers and CloseHandle on `file`. A
  // write into this run's temporary file is made as UncutWork
  // (interruption.h), so that Ctrl-C's ending of the run neither cuts nor
  // follows it.
  virtual bool Read(HANDLE file, void* buffer, DWORD size, DWORD* got);
  virtual bool Write(HANDLE file, const void* bytes, DWORD size, DWORD* written);
  virtual bool Flush(HANDLE file);
  virtual bool Close(HANDLE file);
  // MoveFileExW(from, to) with MOVEFILE_WRITE_THROUGH, and with
  // MOVEFILE_REPLACE_EXISTING for Replace: one rename, so that `to` holds
  // either its old file or `from`, never nothing.
  virtual bool Replace(const std::wstring& from, const std::wstring& to);
  virtual bool Rename(const std::wstring& from, const std::wstring& to);
  // Marks the file open as `file` (with DELETE access) for removal when it
  // is closed: the file itself, whatever its name is by then.
  virtual bool Delete(HANDLE file);
  // GetLongPathNameW(path): `path` (a full path of a file that exists) with
  // every 8.3 short name in it spelt out; empty when it cannot be told.
  virtual std::wstring LongName(const std::wstring& path);
};

// The file system plhost uses: the system's, unless a FileSystemInUse put
// another in place.
FileSystem& Files() noexcept;

// Puts `files` in place of Files() for its lifetime. Not for concurrent use.
class FileSystemInUse {
 public:
  explicit FileSystemInUse(FileSystem& files) noexcept;
  FileSystemInUse(const FileSystemInUse&) = delete;
  FileSystemInUse& operator=(const FileSystemInUse&) = delete;
  ~FileSystemInUse();

 private:
  FileSystem* before_;
};

// A handle from Files().Open, closed through Files().Close.
struct FileSystemHandleTraits {
  using Value = HANDLE;
  static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(Value file) noexcept { return Files().Close(file); }
};
using FileHandle = host::UniqueResource<FileSystemHandleTraits>;

// The sharing that lets every other opener in: plhost's handles never
// keep another program from reading, writing or removing a file.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The file or folder at `path` (the file API's form), opened through
// Files() to be looked at; links on the way and at its end are followed.
// Invalid when it cannot be opened (GetLastError says why).
FileHandle OpenToLookAt(const std::wstring& path);

// A search of a folder (FindFirstFileW), closed with FindClose.
struct FindTraits {
  using Value = HANDLE;
  static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(Value find) noexcept { return FindClose(find) != 0; }
};
using UniqueFind = host::UniqueResource<FindTraits>;

}  // namespace jek::plhost
