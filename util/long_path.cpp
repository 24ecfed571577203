// SPDX-License-Identifier: MIT
#include "util/long_path.h"

#include "util/grown_text.h"
#include "util/windows_api.h"

namespace jek::util {
namespace {

// CreateDirectoryW leaves room for an 8.3 name within MAX_PATH; the same
// margin keeps every plain path that Windows takes.
constexpr std::size_t kPlainLimit = MAX_PATH - 12;

}  // namespace

std::wstring FullPath(const std::wstring& path) {
  std::wstring full = util::GrownText(path.size() + MAX_PATH, [&path](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
  return full.empty() ? path : full;
}

std::wstring LongPathForm(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  if (path.size() < kPlainLimit && FullPath(path).size() < kPlainLimit) return path;
  std::wstring full = FullPath(path);
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace jek::util
