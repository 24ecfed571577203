/* SPDX-License-Identifier: MIT */
// Reading files for plhost, and the error every file and output failure
// throws. File names are UTF-8 and reach Windows through its wide-character
// API in their long-path form, so that any name of any length works whatever
// the ANSI code page. Every call goes through Files() (file_system.h).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/plhost/file_system.h"

namespace jek::plhost {

// A file or an output could not be read or written; what() names it and
// says why, on one line.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An input file changed while it was read: what was read may belong to no
// one version of it. what() names it and says how it changed.
class InputChanged : public FileError {
 public:
  using FileError::FileError;
};

// Throws FileError(what + ": " + the system's text for GetLastError() +
// after).
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& after = "");

// `path` (UTF-8) as the wide-character file API takes it (util::LongPathForm).
std::wstring FileApiPath(const std::string& path);

// Which file a handle is open on: the volume's serial number and the file's
// index on it, the same for every name and handle of the file.
struct FileIdentity {
  DWORD volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of a file as GetFileInformationByHandle describes it.
FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& information) noexcept;

// The identity of the file open as `file`; nothing when the system cannot
// tell it.
std::optional<FileIdentity> IdentityOf(HANDLE file) noexcept;

// Why the file open as `file` is no file on a disk ("a pipe", "a device"),
// or nothing when it is one.
std::optional<std::string> NotADiskFile(HANDLE file);

// Throws FileError when `path` cannot name the playlist to read: a name
// that file_names.h refuses (a device, a name changed on its way or by
// Windows, a name that several files answer to), nothing there, a folder,
// a pipe or a device.
void RequireFile(const std::string& path);

// A file open for reading from its start, read block by block.
class InputFile {
 public:
  // Opens `path` (UTF-8) after RequireFile. Throws FileError.
  explicit InputFile(const std::string& path);
  // The file's size when it was opened.
  uint64_t size() const noexcept { return size_; }
  // The file read.
  const std::optional<FileIdentity>& identity() const noexcept { return identity_; }
  // Reads up to `capacity` bytes into `buffer`; 0 at the end, once the file
  // is known to be as it was when it was opened (its size, the bytes read,
  // its time of last writing and of last change). Throws FileError,
  // InputChanged.
  std::size_t Read(char* buffer, std::size_t capacity);

 private:
  void RequireUnchanged() const;

  std::string name_;
  FileHandle handle_;
  uint64_t size_ = 0;
  uint64_t read_ = 0;
  FILETIME written_{};
  // The time of the file's last change of any kind (its bytes, its times,
  // its attributes): a rewrite that keeps the size and puts the time of
  // writing back still moves it. 0: not known.
  int64_t changed_ = 0;
  std::optional<FileIdentity> identity_;
};

}  // namespace jek::plhost
