/* SPDX-License-Identifier: MIT */
// The playlists a folder IN of a collection holds, in it and in every
// folder below it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/plhost/command_line.h"
#include "tools/plhost/file_io.h"

namespace jek::plhost {

// The playlists below `folder` (UTF-8) that `command` takes, sorted by their
// path below it: every entry with a playlist's extension (*.m3u; for adapt
// also *.m3u8, in any case) that is not a folder, whatever it is (a name
// Windows keeps for a device, say), so that its own run tells what is
// wrong with it. Listed through the long form of each path, so that
// folders of any depth are. Throws FileError when a folder cannot be
// listed, or when a folder below it is one it is in (a link back up),
// which would be listed without end. Adds to `entered`, when given, each
// folder the walk lists (links followed) with its path below `folder`.
struct EnteredFolder {
  FileIdentity identity;
  std::string name;  // as messages name it (NameBelow, or `folder` itself)
};
std::vector<std::filesystem::path> FolderPlaylists(const std::string& folder, Command command,
                                                   std::vector<EnteredFolder>* entered = nullptr);

// `relative` below the folder IN `folder`, as messages name it.
std::string NameBelow(const std::string& folder, const std::filesystem::path& relative);

}  // namespace jek::plhost
