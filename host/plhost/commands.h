// plhost's four commands on a loaded plug-in. Each returns the exit status:
// 0 when everything went through, 1 when some lines or entries failed (each
// reported on standard error as FILE:LINE: message). Throw FileError when a
// file cannot be read or written, and what the host library throws.
#pragma once

#include <string>

#include "host/plhost/options.h"
#include "host/plugin.h"

namespace jek::plhost {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitFailed = 2;

// Identity texts, formats and the version resource of the plug-in file.
int RunInfo(const host::Plugin& plugin, const std::string& plugin_path);
// Reads options.operands[0] and prints its entries (table or JSON).
int RunRead(const host::Plugin& plugin, const Options& options);
// Writes the entries of standard input and prints the M3U text.
int RunWrite(const host::Plugin& plugin, const Options& options);
// Reads operands[0] and writes its entries to operands[1] atomically.
int RunConvert(const host::Plugin& plugin, const Options& options);

}  // namespace jek::plhost
