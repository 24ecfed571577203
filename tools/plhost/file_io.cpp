// SPDX-License-Identifier: MIT
#include "tools/plhost/file_io.h"

#include <algorithm>

#include "host/plugin.h"
#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_names.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& information) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return (uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
}

// Why the thing at `path`, which the system finds but cannot give the
// attributes of, is no playlist file: a pipe or a device (Wine's answer for
// a Unix fifo, socket or character device). Nothing when it cannot be told.
std::optional<std::string> NotAFileAt(const std::string& path) {
  const FileHandle probe(
      Files().Open(FileApiPath(path), FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
  if (!probe.valid()) return std::nullopt;
  return NotADiskFile(probe.get());
}

}  // namespace

void ThrowFileError(const std::string& what, const std::string& after) {
  // Taken first, because the calls below may overwrite the thread's last error.
  const DWORD error = GetLastError();
  std::string why = error == 0 ? std::string("nothing was written") : host::SystemErrorText(error);
  // The system's sentence, without its full stop, so that more can follow.
  if (why.ends_with('.')) why.pop_back();
  throw FileError(what + ": " + why + after);
}

std::wstring FileApiPath(const std::string& path) {
  return util::LongPathForm(util::Utf8ToWide(path));
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& information) noexcept {
  return FileIdentity{information.dwVolumeSerialNumber,
                      (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

std::optional<FileIdentity> IdentityOf(HANDLE file) noexcept {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
  return IdentityFrom(information);
}

std::optional<std::string> NotADiskFile(HANDLE file) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
      return std::nullopt;
    case FILE_TYPE_PIPE:
      return "a pipe";
    case FILE_TYPE_CHAR:
      return "a device";
    // Also takes FILE_TYPE_UNKNOWN, which GetFileType returns when it fails.
    default:
      return "no file on a disk";
  }
}

void RequireFile(const std::string& path) {
  RequireFileName(path);
  RequireExactName(path);
  const std::wstring api_path = FileApiPath(path);
  const DWORD attributes = GetFileAttributesW(api_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // No file can have such a name, whatever the system's reason.
    if (const auto too_long = TooLongName(path)) {
      throw FileError("cannot open " + Quoted(path) + ": " + *too_long);
    }
    if (error == ERROR_INVALID_NAME) throw FileError(InvalidNameText(path));
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      if (const auto drive = MissingDrive(path)) {
        throw FileError("cannot open " + Quoted(path) + ": " + *drive);
      }
    } else if (const auto kind = NotAFileAt(path)) {
      throw FileError(Quoted(path) + " is " + *kind + ", not a playlist file");
    }
    SetLastError(error);
    ThrowFileError("cannot open " + Quoted(path));
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw FileError(Quoted(path) + " is a folder, not a playlist file");
  }
  RequireOneFileAnswers(path, util::FullPath(util::Utf8ToWide(path)), NameCase::kOpenedAsNamed);
}

namespace {

// The file's time of last change (FILE_BASIC_INFO's ChangeTime: the Unix
// ctime under Wine); 0 when it cannot be had.
int64_t ChangeTimeOf(HANDLE file) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return 0;
  return basic.ChangeTime.QuadPart;
}

}  // namespace

InputFile::InputFile(const std::string& path) : name_(path) {
  RequireFile(path);
  handle_ = FileHandle(Files().Open(FileApiPath(path), GENERIC_READ, kShareAll, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN));
  if (!handle_.valid()) ThrowFileError("cannot open " + Quoted(path));
  if (const auto kind = NotADiskFile(handle_.get())) {
    throw FileError(Quoted(path) + " is " + *kind + ", not a playlist file");
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle_.get(), &information)) {
    size_ = SizeOf(information);
    written_ = information.ftLastWriteTime;
    identity_ = IdentityFrom(information);
  }
  changed_ = ChangeTimeOf(handle_.get());
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  DWORD got = 0;
  // The cap of 1 GiB keeps the count within a DWORD, whatever the capacity.
  uint64_t most = std::min<uint64_t>(capacity, 0x40000000u);
  // The bytes the file had when it was opened, none added since: a change
  // is told at the end, and no line of an addition is read.
  if (identity_) most = std::min(most, size_ - std::min(read_, size_));
  // With a size of 100, 70 bytes read and a capacity of 64, this asks for 30; the next call asks
  // for 0 and ends the reading.
  const auto ask = static_cast<DWORD>(most);
  // A capacity of 0 is no end of file, so it does not start the check.
  if (ask == 0 && capacity != 0) {
    RequireUnchanged();
    return 0;
  }
  if (!Files().Read(handle_.get(), buffer, ask, &got)) {
    ThrowFileError("cannot read " + Quoted(name_));
  }
  read_ += got;
  // The file ended before its recorded size, or no size was recorded.
  if (got == 0 && ask != 0) RequireUnchanged();
  return got;
}

void InputFile::RequireUnchanged() const {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle_.get(), &information)) return;
  const uint64_t now = SizeOf(information);
  const std::string changed = Quoted(name_) + " changed while plhost read it";
  if (now != size_) {
    throw InputChanged(changed + " (" + std::to_string(size_) + " bytes when it was opened, " +
                       std::to_string(now) + " at the end)");
  }
  if (read_ != size_) {
    throw InputChanged(changed + " (" + std::to_string(size_) + " bytes, of which " +
                       std::to_string(read_) + " could be read)");
  }
  if (CompareFileTime(&information.ftLastWriteTime, &written_) != 0) {
    throw InputChanged(changed + " (it was written to)");
  }
  if (changed_ != 0 && ChangeTimeOf(handle_.get()) != changed_) {
    throw InputChanged(changed +
                       " (another program changed it, its name or its attributes after plhost "
                       "opened it: its time of last change moved)");
  }
}

}  // namespace jek::plhost
