/* SPDX-License-Identifier: MIT */
// A module's version resource as Windows' version API reads it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/windows_api.h"

namespace jek::host {

struct VersionResource {
  VS_FIXEDFILEINFO fixed{};
  // Language and code page of each translation (\VarFileInfo\Translation).
  std::vector<std::pair<uint16_t, uint16_t>> translations;
  // The key of the first string table, e.g. "040904E4".
  std::wstring table_key;
  // The entries of that table, in the order in which the resource holds them.
  std::vector<std::pair<std::wstring, std::wstring>> strings;
};

// Reads the version resource of the file at `path` with GetFileVersionInfoW,
// the fixed part and translations with VerQueryValueW, and walks the string
// table for its entries in order. Throws std::runtime_error when the file has
// no readable version resource.
VersionResource ReadVersionResource(const std::wstring& path);

// The value of one string entry looked up with VerQueryValueW under
// \StringFileInfo\<table_key>\<key>; false when absent.
bool QueryVersionString(const std::wstring& path, const std::wstring& table_key,
                        const std::wstring& key, std::wstring* value);

}  // namespace jek::host
