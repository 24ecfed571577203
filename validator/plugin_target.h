/* SPDX-License-Identifier: MIT */
// The file the validator passes its calls on to, judged at load from the
// file alone (no code of it runs): a target that cannot be the plug-in
// refuses the load, as a missing one does.
#pragma once

#include <optional>
#include <string>

namespace jek::validator {

// Why `path` cannot be the plug-in ("it is a folder, not a DLL", "it does
// not export JEK_PL_Time", "it is a validator, not the plug-in: ..."), or
// none when it is a 32-bit DLL with the plug-in's exports and not a
// validator. Throws std::bad_alloc.
std::optional<std::string> TargetProblem(const std::wstring& path);

}  // namespace jek::validator
