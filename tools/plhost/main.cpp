// SPDX-License-Identifier: MIT
// plhost: a reference host for playlist plug-ins. It publishes a size-class
// heap as the shared memory manager, loads the plug-in and reads, writes or
// converts playlists through it the way a media host does (run_plhost.h).
#include <string>
#include <vector>

#include "tools/plhost/run_plhost.h"
#include "util/text_codes.h"

// Wide arguments, so that file names outside the ANSI code page arrive whole.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(jek::util::WideToUtf8(argv[i]));
  return jek::plhost::RunPlhost(args);
}
