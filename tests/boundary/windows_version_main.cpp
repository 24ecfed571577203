// SPDX-License-Identifier: MIT
// windows_version FILE VERSION
// Prints the Windows versions the header of the PE file FILE declares, the
// operating system's and the subsystem's, and exits 0 when both are VERSION
// (such as 6.0), 1 when one differs and 2 when the file cannot be read.
#include <cstdio>
#include <exception>
#include <string>

#include "checker/pe_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: windows_version FILE VERSION\n");
    return 2;
  }
  try {
    const jek::check::PeVersions v = jek::check::ReadVersions(jek::check::ReadFileBytes(argv[1]));
    const std::string os = std::to_string(v.major_os) + "." + std::to_string(v.minor_os);
    const std::string subsystem =
        std::to_string(v.major_subsystem) + "." + std::to_string(v.minor_subsystem);
    std::printf("%s: operating system %s, subsystem %s\n", argv[1], os.c_str(), subsystem.c_str());
    return os == argv[2] && subsystem == argv[2] ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "windows_version: %s: %s\n", argv[1], e.what());
    return 2;
  }
}
