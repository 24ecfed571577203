#include "host/plhost/file_io.h"

#include <utility>

#include "host/plugin.h"
#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::plhost {
namespace {

using host::UniqueHandle;

// Deletes the file at its path when it goes, unless it was kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) DeleteFileA(path_.c_str());
  }
  const std::string& path() const noexcept { return path_; }
  void Keep() noexcept { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  const DWORD error = GetLastError();
  throw FileError(what + " '" + path + "': " + host::SystemErrorText(error));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) Fail("cannot open", path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) Fail("cannot read", path);
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  char temp_name[MAX_PATH];
  const std::string folder = FolderOf(path);
  if (GetTempFileNameA(folder.c_str(), "plh", 0, temp_name) == 0) {
    Fail("cannot create a temporary file in", folder);
  }
  TemporaryFile temp(temp_name);
  {
    UniqueHandle file(CreateFileA(temp.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) Fail("cannot open", temp.path());
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t rest = bytes.size() - done;
      const DWORD chunk = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
      DWORD written = 0;
      if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
        Fail("cannot write", temp.path());
      }
      done += written;
    }
    if (!FlushFileBuffers(file.get())) Fail("cannot flush", temp.path());
    if (!file.Close()) Fail("cannot close", temp.path());
  }
  if (!MoveFileExA(temp.path().c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Fail("cannot replace", path);
  }
  temp.Keep();
}

}  // namespace jek::plhost
