/* SPDX-License-Identifier: MIT */
// File names of any length for the wide-character file API. Windows limits
// a plain path to MAX_PATH (260) characters; the "\\?\" form of a full path
// reaches 32767.
#pragma once

#include <string>

namespace jek::util {

// `path` as the file API should be given it: unchanged when its full form
// is short enough for a plain path, else the full path (GetFullPathNameW,
// every buffer sized from the text) in the "\\?\" form ("\\?\UNC\" for a
// network path). A device name ("\\.\...") and a path already in the "\\?\"
// form stay as they are. Throws std::bad_alloc.
std::wstring LongPathForm(const std::wstring& path);

// The full path of `path` (GetFullPathNameW), sized from the text; `path`
// unchanged when Windows cannot make one. Throws std::bad_alloc.
std::wstring FullPath(const std::wstring& path);

}  // namespace jek::util
