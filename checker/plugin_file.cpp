// SPDX-License-Identifier: MIT
#include "checker/plugin_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/pe_file.h"
#include "host/plugin.h"
#include "host/unique_resource.h"
#include "host/windows_api.h"
#include "util/text_codes.h"

namespace jek::check {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& plugin, const std::string& why) {
  throw PluginFileError("cannot load the plug-in '" + util::WideToUtf8(plugin.wstring()) +
                        "': " + why);
}

// The headers of a PE image lie in its first pages; a file of any size is
// judged by this much of its start.
constexpr std::size_t kHeaderBytes = 64 * 1024;

// What the file's headers say against loading it as a plug-in: no PE image,
// another machine than i386, or a program rather than a DLL; none when they
// are those of a 32-bit x86 DLL or the file cannot be opened (the loader
// then says why).
std::optional<std::string> HeaderProblem(const std::filesystem::path& path) {
  std::vector<uint8_t> start;
  try {
    start = ReadFileBytes(path, kHeaderBytes);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  PeHeaders headers;
  try {
    headers = ReadHeaders(start);
  } catch (const PeFormatError&) {
    return std::string(kNotA32BitDll);
  }
  if (headers.machine != IMAGE_FILE_MACHINE_I386) return std::string(kNotA32BitDll);
  if ((headers.characteristics & IMAGE_FILE_DLL) == 0) return std::string(kProgramNotDll);
  return std::nullopt;
}

}  // namespace

std::string LoadFailureReason(uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "there is no such file";
    case ERROR_MOD_NOT_FOUND:
      return "it, or a DLL it needs, cannot be found";
    case ERROR_PROC_NOT_FOUND:
      return "a DLL it needs lacks a function it imports";
    case ERROR_DLL_INIT_FAILED:
      return "its entry point refused the load";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "it cannot be opened (access denied)";
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_FILE_INVALID:
      return std::string(kNotA32BitDll);
    default:
      break;
  }
  return "Windows error " + std::to_string(code) + " (" + host::SystemErrorText(code, "the file") +
         ")";
}

std::optional<std::string> UnloadableReason(const std::filesystem::path& plugin) {
  const std::wstring file = plugin.wstring();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
    return LoadFailureReason(GetLastError());
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::string(kFolderNotDll);
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) return "it is an empty file";
  if (std::optional<std::string> header = HeaderProblem(plugin)) return header;
  // Mapped as an image of this process's kind, but neither linked nor
  // started: the loader's refusal says whether it is a DLL we can load.
  const host::UniqueModule image(
      LoadLibraryExW(file.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
  if (!image.valid()) return LoadFailureReason(GetLastError());
  return std::nullopt;
}

void RequireLoadableImage(const std::filesystem::path& plugin) {
  if (std::optional<std::string> why = UnloadableReason(plugin)) Fail(plugin, *why);
}

}  // namespace jek::check
