// SPDX-License-Identifier: MIT
#include "util/whole_file.h"

#include "host/unique_resource.h"
#include "host/windows_api.h"
#include "util/text_codes.h"

namespace jek::util {

std::string ReadWholeFile(const std::string& path) {
  const host::UniqueHandle file(CreateFileW(host::Utf8ToWide(path).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw FileReadError("cannot open '" + path + "'");
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      throw FileReadError("cannot read '" + path + "'");
    }
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

}  // namespace jek::util
