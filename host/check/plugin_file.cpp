/*
 * Decides whether a plug-in file can be loaded and puts a refusal into plain words.
 * RequireLoadableImage goes from cheap tests to the costly one: attributes, folder, empty file,
 * then a trial mapping by the Windows loader. Error codes pass through LoadFailureReason, and Fail
 * wraps the resulting phrase in a PluginFileError.
 */
#include "host/check/plugin_file.h"

#include <string>

#include "host/plugin.h"
#include "host/text_codes.h"
#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::check {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& plugin, const std::string& why) {
  throw PluginFileError("cannot load the plug-in '" + host::WideToUtf8(plugin.wstring()) +
                        "': " + why);
}

}  // namespace

// Each phrase completes the sentence begun in Fail, after the colon. Codes without a phrase of
// their own fall through to the system's text, with the number kept.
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
      return "it is not a 32-bit Windows DLL";
    default:
      break;
  }
  std::string text = host::SystemErrorText(code);
  // System messages can hold the placeholder %1 for a file name. The replacement contains no %1,
  // so searching again from the same position ends.
  for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at)) {
    text.replace(at, 2, "the file");
  }
  return "Windows error " + std::to_string(code) + " (" + text + ")";
}

void RequireLoadableImage(const std::filesystem::path& plugin) {
  const std::wstring file = plugin.wstring();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
    // The error code is fetched before any other Windows call can overwrite it.
    Fail(plugin, LoadFailureReason(GetLastError()));
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Fail(plugin, "it is a folder, not a DLL");
  }
  // The size comes in two 32-bit halves, and both must be zero: a file of exactly 4 GiB has a low
  // half of 0 and a high half of 1.
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) Fail(plugin, "it is an empty file");
  // Mapped as an image of this process's kind, but neither linked nor
  // started: the loader's refusal says whether it is a DLL we can load.
  const host::UniqueModule image(
      LoadLibraryExW(file.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
  if (!image.valid()) Fail(plugin, LoadFailureReason(GetLastError()));
}

}  // namespace jek::check
