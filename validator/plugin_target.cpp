// SPDX-License-Identifier: MIT
#include "validator/plugin_target.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "checker/pe_file.h"
#include "checker/plugin_file.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"
#include "validator/stand_in_mark.h"

// The mark's name as a text.
#define JEK_MARK_TEXT(name) #name
#define JEK_MARK_NAME(name) JEK_MARK_TEXT(name)

namespace jek::validator {

std::optional<std::string> TargetProblem(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    return check::LoadFailureReason(GetLastError());
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::string(check::kFolderNotDll);
  }
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) return "it is an empty file";
  std::vector<uint8_t> bytes;
  try {
    bytes = check::ReadFileBytes(path);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::runtime_error&) {
    return check::LoadFailureReason(ERROR_ACCESS_DENIED);
  }
  check::PeExports exports;
  try {
    const check::PeHeaders headers = check::ReadHeaders(bytes);
    if (headers.machine != IMAGE_FILE_MACHINE_I386 || !headers.pe32) {
      return std::string(check::kNotA32BitDll);
    }
    if ((headers.characteristics & IMAGE_FILE_DLL) == 0) return std::string(check::kProgramNotDll);
  } catch (const check::PeFormatError&) {
    return std::string(check::kNotA32BitDll);
  }
  try {
    exports = check::ReadExports(bytes);
  } catch (const check::PeFormatError& error) {
    return std::string("its export table cannot be read: ") + error.what();
  }
  const auto exported = [&](const char* name) {
    return std::any_of(exports.named.begin(), exports.named.end(),
                       [&](const check::PeExport& e) { return e.name == name; });
  };
  if (exported(JEK_MARK_NAME(JEK_VALIDATOR_MARK))) {
    return "it is a validator, not the plug-in (it exports " JEK_MARK_NAME(
        JEK_VALIDATOR_MARK) "), and the calls passed on to it would come back to a validator";
  }
  for (const auto& entry : host::kExportTable) {
    if (!exported(entry.name)) return std::string("it does not export ") + entry.name;
  }
  return std::nullopt;
}

}  // namespace jek::validator
