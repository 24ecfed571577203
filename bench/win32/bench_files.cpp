// SPDX-License-Identifier: MIT
#include "bench/win32/bench_files.h"

#include "host/unique_resource.h"
#include "host/windows_api.h"
#include "util/module_file.h"
#include "util/text_codes.h"

namespace jek::wine_bench {
namespace {

// Connects the benchmark to the system: it finds and loads the plug-in, reads a file whole and
// sends report text to the standard handles. Paths arrive as UTF-8 and are widened just before
// use. Both output functions share this loop, which gives up silently on failure, whereas a failed
// open or read throws.
void WriteTo(DWORD which, std::string_view bytes) noexcept {
  const HANDLE handle = GetStdHandle(which);
  while (!bytes.empty()) {
    DWORD written = 0;
    // At most 65536 bytes per call, so the size fits a DWORD: 150000 bytes go as 65536, 65536 and
    // 18928.
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    // Advances by what was written, so a partial write resumes at the first unsent byte.
    bytes.remove_prefix(written);
  }
}

}  // namespace

std::string DefaultPluginPath() {
  return util::WideToUtf8(util::BesideProgram(util::Utf8ToWide(JEK_PLUGIN_FILE_NAME)));
}

host::Plugin LoadPlugin(const std::string& path,
                        std::shared_ptr<const host::PublishedManager> manager) {
  return host::Plugin(util::Utf8ToWide(path), std::move(manager));
}

void WriteOut(std::string_view utf8) noexcept { WriteTo(STD_OUTPUT_HANDLE, utf8); }
void WriteErr(std::string_view utf8) noexcept { WriteTo(STD_ERROR_HANDLE, utf8); }

std::string ReadWholeFile(const std::string& path) {
  const host::UniqueHandle file(CreateFileW(util::Utf8ToWide(path).c_str(), GENERIC_READ,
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
    // A successful read of zero bytes marks the end; an empty file gives an empty string.
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

}  // namespace jek::wine_bench
