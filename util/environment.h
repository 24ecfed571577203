// SPDX-License-Identifier: MIT
// The value of an environment variable, whatever its length.
#pragma once

#include <string>

#include "util/windows_api.h"

namespace jek::util {

// The variable `name`, empty when it is unset (or set to nothing). Throws
// std::bad_alloc.
inline std::wstring EnvironmentVariable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

}  // namespace jek::util
