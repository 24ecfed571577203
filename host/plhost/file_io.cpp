/*
 * Reads a file into one string, and replaces a file by way of a temporary one beside it. Reading
 * first turns away a missing path or a folder with a message that says which. Replacing keeps a
 * fixed order: create the temporary file, write, flush, close, move, and only then mark it as
 * kept. A throw before that mark leaves the deletion to the temporary file's destructor.
 */
#include "host/plhost/file_io.h"

#include <utility>

#include "host/plugin.h"
#include "host/text_codes.h"
#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

using host::UniqueHandle;

// Deletes the file at its path when it goes, unless it was kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) DeleteFileW(path_.c_str());
  }
  const std::wstring& path() const noexcept { return path_; }
  void Keep() noexcept { kept_ = true; }

 private:
  std::wstring path_;
  bool kept_ = false;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  // Taken first, because building the message may make calls that overwrite the thread's last
  // error.
  const DWORD error = GetLastError();
  throw FileError(what + " '" + path + "': " + host::SystemErrorText(error));
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  // A root keeps its separator: "C:\a.m3u" gives "C:\", since "C:" alone would mean the current
  // folder of that drive.
  if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

}  // namespace

void RequireFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(host::Utf8ToWide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail("cannot open", path);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw FileError("'" + path + "' is a folder, not a playlist file");
  }
}

std::string ReadWholeFile(const std::string& path) {
  RequireFile(path);
  UniqueHandle file(CreateFileW(host::Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail("cannot open", path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) Fail("cannot read", path);
    // A successful read of 0 bytes is the end of the file, so an empty file gives an empty string.
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

void ReplaceFileSafely(const std::string& path, std::string_view bytes) {
  const std::wstring wide_path = host::Utf8ToWide(path);
  const DWORD attributes = GetFileAttributesW(wide_path.c_str());
  // A failed query is let through here, because the file need not exist yet.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw FileError("'" + path + "' is a folder; it cannot be replaced by a playlist");
  }
  const std::wstring folder = FolderOf(wide_path);
  wchar_t temp_name[MAX_PATH];
  // With 0 as its number, Windows picks an unused name and creates the file, so there is something
  // to delete from here on.
  if (GetTempFileNameW(folder.c_str(), L"plh", 0, temp_name) == 0) {
    Fail("cannot create a temporary file in", host::WideToUtf8(folder));
  }
  TemporaryFile temp(temp_name);
  const std::string temp_utf8 = host::WideToUtf8(temp.path());
  {
    UniqueHandle file(CreateFileW(temp.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) Fail("cannot open", temp_utf8);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t rest = bytes.size() - done;
      // WriteFile takes a 32-bit count, so one call gets at most 0x40000000 bytes (1 GiB); `done`
      // moves on by what was really written.
      const DWORD chunk = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
      DWORD written = 0;
      if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
        Fail("cannot write", temp_utf8);
      }
      done += written;
    }
    if (!FlushFileBuffers(file.get())) Fail("cannot flush", temp_utf8);
    // Closed by hand so that a failure is noticed, and before the move, because the file was
    // opened without sharing.
    if (!file.Close()) Fail("cannot close", temp_utf8);
  }
  if (!MoveFileExW(temp.path().c_str(), wide_path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Fail("cannot replace", path);
  }
  // The file now lives under its final name, so the destructor has nothing left to delete.
  temp.Keep();
}

}  // namespace jek::plhost
