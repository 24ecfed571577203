// The checks that RunChecks runs, one function each. A check records what
// differed in its context; it may throw (a load that failed, an error the
// plug-in raised where none was due), and the runner reports that as its
// failure. Every check leaves the plug-in unloaded and every block it made
// given back.
#pragma once

#include "checker/check_context.h"

namespace jek::check {

// The export directory of the file: the fourteen names, undecorated, with
// their ordinals and nothing else; each resolves by ordinal as by name.
void CheckExportTable(CheckContext& c);
// The header declares the Windows the DLL needs: OS and subsystem 6.0.
void CheckWindowsVersion(CheckContext& c);
// Each export called with its arguments removes exactly them from the stack
// and keeps EBX, ESI and EDI.
void CheckCallingConvention(CheckContext& c);
// Reference counts of the host's records after every call, constants copied,
// nothing freed that the host holds, fetched texts valid after unload.
void CheckHostStrings(CheckContext& c);
// Reference counts of records host threads retain and release while the
// plug-in takes and gives up references to them: exact afterwards.
void CheckSharedRecords(CheckContext& c);
// Every text handed out is a whole record with its zero byte, and keeps its
// bytes while later lines are read and after unload.
void CheckFetchedTexts(CheckContext& c);
// The reader on the golden playlists, entry by entry, byte for byte.
void CheckGoldenReading(CheckContext& c);
// The writer on the golden entries, byte for byte.
void CheckGoldenWriting(CheckContext& c);
// The conversion error, out of memory and a refused free, each raised as the
// structured exception with an error object the host reads and destroys.
void CheckRaisedErrors(CheckContext& c);
// The identity texts through the exports.
void CheckIdentityTexts(CheckContext& c);
// The version resource as Windows' version API reads it.
void CheckVersionResource(CheckContext& c);
// Every memory request of a reading and of a writing session failed in turn:
// one error each, the plug-in usable afterwards, nothing leaked.
void CheckFailedRequests(CheckContext& c);
// A few hundred load/unload cycles with nothing left behind.
void CheckLoadCycles(CheckContext& c);

}  // namespace jek::check
