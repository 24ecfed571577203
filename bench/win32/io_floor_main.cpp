// SPDX-License-Identifier: MIT
// jek_io_floor: the least that plhost read --json can cost under Wine, the
// floor beside it in scripts/bench-plhost.sh: read FILE in blocks of 1 MiB
// and write BYTES bytes to standard output in blocks of 1 MiB, through the
// same Windows calls as plhost (ReadFile, WriteFile), doing nothing else.
//
//   jek_io_floor FILE BYTES > OUT
#include <cstdlib>
#include <memory>
#include <string>

#include "host/unique_resource.h"
#include "host/windows_api.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  constexpr DWORD kBlock = 1u << 20;
  const std::unique_ptr<char[]> block(new char[kBlock]());
  const jek::host::UniqueHandle file(CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return 2;
  DWORD got = 0;
  while (ReadFile(file.get(), block.get(), kBlock, &got, nullptr) && got != 0) {
  }
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  for (unsigned long long left = std::wcstoull(argv[2], nullptr, 10); left != 0;) {
    const DWORD chunk = left < kBlock ? static_cast<DWORD>(left) : kBlock;
    DWORD written = 0;
    if (!WriteFile(out, block.get(), chunk, &written, nullptr) || written == 0) return 2;
    left -= written;
  }
  return 0;
}
