/* SPDX-License-Identifier: MIT */
// The files of a collection (collection_command.h): each IN of the command
// line, a playlist or a folder taken recursively, and the OUT it is written
// to under --into, mirroring the folders below each folder IN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/plhost/command_line.h"

namespace jek::plhost {

struct CollectionFile {
  std::string in;      // UTF-8, as messages name it: a folder IN's name, then the path below it
  std::string out;     // under --into, with the extension the plug-in writes; empty for read
  uint64_t size = 0;   // IN's, for handing out the largest first; 0 when it cannot be told
  std::string folder;  // the folder IN it was found in, as given; empty for a named file
  std::string sight;   // what OUT was once its folders were made (planned_out.h)
};

// The extension of every OUT: the one the plug-in writes.
inline constexpr const char* kWrittenExtension = ".m3u";

// The collection's files in the order of the command line, each folder's
// playlists (*.m3u; for adapt also *.m3u8) sorted by name. A named file is
// taken whatever it is: its own run tells what is wrong with it. Throws
// UsageError when two INs would be written to one OUT (names that differ in
// case only included) and FileError when a folder cannot be listed.
std::vector<CollectionFile> PlanCollection(const Options& options);

// The folder INs of `options` in which `files` holds no playlist, as given.
std::vector<std::string> FoldersWithoutPlaylists(const Options& options,
                                                 const std::vector<CollectionFile>& files);

// Makes the folders that the OUT files of `files` go into. Throws FileError
// when one cannot be made.
void MakeOutFolders(const std::vector<CollectionFile>& files);

// Whether `name` is a folder.
bool IsFolder(const std::string& name);

}  // namespace jek::plhost
