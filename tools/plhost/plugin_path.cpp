// SPDX-License-Identifier: MIT
#include "tools/plhost/plugin_path.h"

#include <filesystem>
#include <optional>

#include "checker/plugin_file.h"
#include "host/windows_api.h"
#include "tools/plhost/control_characters.h"
#include "tools/plhost/file_names.h"
#include "tools/plhost/playlist_lines.h"
#include "util/long_path.h"
#include "util/module_file.h"
#include "util/quoting.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
  throw PluginLoadError("cannot load the plug-in " + util::Quoted(path) + ": " + why);
}

// "it is no name that Windows allows (...)": the words that IN and OUT get
// for such a name, said of the plug-in's.
std::string InvalidNameReason(const std::string& path) {
  return "it" + InvalidNameText(path).substr(util::Quoted(path).size());
}

// Throws PluginLoadError for the host library's refusal `error` to load
// the plug-in `path` (UTF-8; `file`, the full path it was handed).
[[noreturn]] void FailToLoad(const std::string& path, const std::wstring& file,
                             const host::LoadError& error) {
  if (error.code() == ERROR_BAD_EXE_FORMAT) {
    Fail(path, std::string(check::kNotA32BitDll));
  }
  if (error.code() == ERROR_MOD_NOT_FOUND) {
    // The file is there: what is missing is a DLL it imports.
    Fail(path,
         "a DLL that it needs cannot be found (" + host::SystemErrorText(error.code(), path) + ")");
  }
  // In check's words: its entry point refused the load.
  if (error.code() == ERROR_DLL_INIT_FAILED) Fail(path, check::LoadFailureReason(error.code()));
  if (error.code() != 0) Fail(path, host::SystemErrorText(error.code(), path));
  // A program loads as a module too, but exports no plug-in's functions:
  // it is told as check and --version tell it.
  if (const auto unloadable = check::UnloadableReason(file)) Fail(path, *unloadable);
  // An export without an address, named with the path as given rather
  // than the full path the host library was handed.
  if (error.missing_export() != nullptr) {
    throw PluginLoadError("the plug-in " + util::Quoted(path) + " " + error.export_problem());
  }
  throw PluginLoadError(util::ToUtf8(error.what(), CP_ACP));
}

}  // namespace

std::string DefaultPluginPath() { return util::WideToUtf8(util::BesideProgram(L"JEK_PL_M3U.dll")); }

std::optional<std::string> PluginNameProblem(const std::string& path) {
  if (const auto device = DeviceName(path)) {
    return "it names the Windows device " + *device + ", not a file";
  }
  if (HoldsControlCharacter(path)) return InvalidNameReason(path);
  // Another file may answer to the name Windows is given.
  if (const auto lost = LostCharacterText(path)) return "it " + *lost;
  if (const auto lost = LostCharacterInFolderText(path)) return "it " + *lost;
  return TooLongName(path);
}

std::optional<std::string> UnloadablePlugin(const std::string& path) {
  if (auto problem = PluginNameProblem(path)) return problem;
  // The full path as Windows makes it (a UNC or "\\?\" name kept as one).
  return check::UnloadableReason(util::FullPath(util::Utf8ToWide(path)));
}

host::Plugin LoadPlugin(const std::string& path,
                        std::shared_ptr<const host::PublishedManager> manager) {
  if (const auto problem = PluginNameProblem(path)) Fail(path, *problem);
  // The full path: for a relative one LoadLibraryW would search the folder
  // of plhost.exe first, and load the DLL there that has the same name.
  const std::wstring file = util::LongPathForm(util::FullPath(util::Utf8ToWide(path)));
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // In check's words, as --version and check tell a missing file.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      Fail(path, check::LoadFailureReason(error));
    }
    if (error == ERROR_INVALID_NAME) Fail(path, InvalidNameReason(path));
    Fail(path, host::SystemErrorText(error, path));
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) Fail(path, std::string(check::kFolderNotDll));
  // LoadLibraryW adds ".dll" to a name without an extension; a final full
  // stop keeps the name as it is (the "\\?\" form is taken as it is).
  const bool plain_form = !file.starts_with(L"\\\\?\\");
  const std::wstring name = plain_form && ExtensionOf(file).empty() ? file + L"." : file;
  try {
    // A fault of the plug-in stops plhost with one line that names the export.
    return host::Plugin(name, std::move(manager), host::PluginFaults::kThrow);
  } catch (const host::LoadError& error) {
    FailToLoad(path, file, error);
  }
}

}  // namespace jek::plhost
