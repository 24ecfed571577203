/* SPDX-License-Identifier: MIT */
// plhost's commands on a loaded plug-in. Each returns the exit status:
// kExitOk when everything went through, kExitSomeFailed when some lines or
// entries failed (each reported on standard error as FILE:LINE: message) or
// when the input gave nothing to do, kExitFailed when nothing could be done.
// File names are UTF-8. Throw FileError when a file or an output cannot be
// read or written, Interrupted at Ctrl-C, and what the host library throws.
#pragma once

#include <optional>
#include <string>

#include "host/plugin.h"
#include "tools/plhost/command_line.h"

namespace jek::plhost {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitFailed = 2;
inline constexpr int kExitInterrupted = 130;  // Ctrl-C, as a shell gives it

// plhost's version, then the plug-in file's version from its version
// resource, without loading it. `unloadable` is why the file is no plug-in
// that loads, if it is none (the words of check::UnloadableReason). Throws
// FileError, after plhost's line, when the plug-in's version cannot be read:
// saying `unloadable` when given.
int RunVersion(const std::string& plugin_path, const std::optional<std::string>& unloadable);

// Identity texts, formats and the version resource of the plug-in file.
int RunInfo(const host::Plugin& plugin, const std::string& plugin_path);
// Reads options.files[0] and prints its entries (table or JSON) as they are
// read, and on standard error how many lines were taken as entries. A
// playlist whose extension the plug-in does not read gives kExitSomeFailed
// and no entries.
int RunRead(const host::Plugin& plugin, const Options& options);
// Writes the entries of standard input (UTF-8, a byte order mark skipped;
// each line checked by CheckEntryLine, with options' flags) and prints
// the M3U text as it goes; a line that is no entry is reported and left
// out (kExitSomeFailed). With no valid entry line, prints nothing and gives
// kExitFailed.
int RunWrite(const host::Plugin& plugin, const Options& options);
// Reads files[0] and writes its entries, as they are read, to a temporary
// file that replaces files[1] (FileReplacement) only when the plug-in wrote
// a text for at least one entry and all of it was written; otherwise
// files[1] stays untouched: kExitSomeFailed, or FileError and Interrupted
// saying so. What the conversion drops or changes (ConversionAudit) is
// reported line by line as it is read and gives kExitSomeFailed; an
// existing files[1] is then replaced only with options.force. files[0] and
// files[1] may be the same file.
int RunConvert(const host::Plugin& plugin, const Options& options);

}  // namespace jek::plhost
