/* SPDX-License-Identifier: MIT */
// Where the OUT files of a collection land, told by the files and folders
// their names lead to rather than by their spelling: a link (a symbolic
// link, a hard link, a folder reached through one) can give an OUT the
// name of another file, or put it inside a folder IN.
#pragma once

#include <vector>

#include "tools/plhost/collection_plan.h"
#include "tools/plhost/command_line.h"
#include "tools/plhost/folder_playlists.h"

namespace jek::plhost {

// Whether the run of `file` refuses it for its IN's name alone, before
// anything is read (a device name, U+FFFD, a colon: RequireFileName): what
// the collection checks of its OUT would say of it is no reason of its.
bool RefusedForItsName(const CollectionFile& file);

// Throws UsageError, before anything is written, when an OUT of `files` is
// an IN of them by its identity (volume and file index: a link to it, a
// hard link, a folder link on its way), or lies inside a folder IN of
// `options` once every link on the way to each is followed, or inside one
// of the folders `entered` that the walks of the folder INs listed (a link
// in a folder IN that leads to --into, a folder spelled another way).
// Reads only.
void RequireOutsideIns(const Options& options, const std::vector<CollectionFile>& files,
                       const std::vector<EnteredFolder>& entered);

}  // namespace jek::plhost
