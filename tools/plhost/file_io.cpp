#include "tools/plhost/file_io.h"

#include "host/plugin.h"
#include "host/windows_api.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {

void ThrowFileError(const std::string& what) {
  const DWORD error = GetLastError();
  std::string why = error == 0 ? std::string("nothing was written") : host::SystemErrorText(error);
  // The system's sentence, without its full stop, so that more can follow.
  if (why.ends_with('.')) why.pop_back();
  throw FileError(what + ": " + why);
}

std::wstring FileApiPath(const std::string& path) {
  return host::LongPathForm(host::Utf8ToWide(path));
}

void RequireFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(FileApiPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) ThrowFileError("cannot open '" + path + "'");
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw FileError("'" + path + "' is a folder, not a playlist file");
  }
}

InputFile::InputFile(const std::string& path) : name_(path) {
  RequireFile(path);
  handle_ =
      host::UniqueHandle(CreateFileW(FileApiPath(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle_.valid()) ThrowFileError("cannot open '" + path + "'");
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handle_.get(), &size)) size_ = static_cast<uint64_t>(size.QuadPart);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  DWORD got = 0;
  const DWORD ask = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  if (!ReadFile(handle_.get(), buffer, ask, &got, nullptr)) {
    ThrowFileError("cannot read '" + name_ + "'");
  }
  return got;
}

std::string ReadWholeFile(const std::string& path) {
  InputFile file(path);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(file.size()));
  char buffer[65536];
  while (const std::size_t got = file.Read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

}  // namespace jek::plhost
