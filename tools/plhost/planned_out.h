/* SPDX-License-Identifier: MIT */
// What a collection saw of each OUT before its workers began: the file its
// name led to (none when it was new) and where its folder was once every
// link on the way is followed. The parent hands it to the worker with the
// file (worker_link.h); the worker refuses an OUT whose name leads
// elsewhere by then, so that no other program's link, made while the
// collection runs, has it write over one of its playlists.
#pragma once

#include <optional>
#include <string>

#include "tools/plhost/file_io.h"

namespace jek::plhost {

// The path of the folder `full` (a full path) once every link on its way
// is followed, in its plain form; empty when it cannot be opened.
std::wstring FinalFolderPath(const std::wstring& full);

// Where the folder `full` (a full path) is, told so that another folder
// made at its name or its path reached through another link tells apart:
// its identity and its final path (FinalFolderPath); empty when it cannot
// be opened.
std::string FolderSight(const std::wstring& full);

// What the name `out` (UTF-8) leads to now, as one line of text for the
// worker's request: the identity of the file (links followed) or "-", and
// its folder's FolderSight. Reads only.
std::string SightOfOut(const std::string& out);

// Notes what the plan saw of the OUT of the file this worker runs now
// (SightOfOut's text); empty for a run with nothing planned (a run of its
// own, or read).
void SetPlannedOut(std::string sight);

// Throws FileError when a plan is noted and `out` (UTF-8, as given) leads
// to another file than it saw, or its folder is elsewhere: "'OUT' is no
// longer the file it was when plhost began (...)" or "its folder 'F' is no
// longer the folder it was when plhost began (...)".
void RequireOutAsPlanned(const std::string& out);

// The words for a folder of `shown` that is no longer the one it was.
std::string MovedFolderText(const std::string& shown);

}  // namespace jek::plhost
