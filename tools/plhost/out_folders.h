/* SPDX-License-Identifier: MIT */
// The folders a collection writes into: the name given to --into, the
// folders made for its OUT files, and what became of them while it ran.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace jek::plhost {

// Throws FileError, naming `folder` (UTF-8, --into's) and saying why, when
// it cannot name a folder of its own: a device name, U+FFFD, a colon
// (RequireFileName), a character no name holds, a part that ends in a full
// stop or a blank (RequireExactName), a part too long for a name. Reads
// nothing, makes nothing.
void RequireFolderName(const std::string& folder);

// Makes each of `folders` (UTF-8) and the folders it is in that do not
// exist, through the long form of their paths. Throws FileError when one
// cannot be made, once the folders it made are removed again.
void MakeFolders(const std::vector<std::string>& folders);

// What a message says, after a file that was refused, of the folder of its
// OUT `out` (UTF-8) that no longer is one: "its folder 'out' no longer
// exists (another program removed it)"; nothing while it is a folder.
std::optional<std::string> GoneFolderText(const std::string& out);

}  // namespace jek::plhost
