/* SPDX-License-Identifier: MIT */
// The checks that RunChecks runs, one function each; what each proves is
// written once, in the table of run_checks.cpp that names them (and that
// `plhost check --list` prints). A check records what differed in its
// context; it may throw (a load that failed, an error the plug-in raised
// where none was due), and the runner reports that as its failure. Every
// check leaves the plug-in unloaded and every block it made given back.
#pragma once

#include "checker/check_context.h"

namespace jek::check {

void CheckExportTable(CheckContext& c);
void CheckWindowsVersion(CheckContext& c);
void CheckCallingConvention(CheckContext& c);
void CheckHostStrings(CheckContext& c);
void CheckArgumentHolds(CheckContext& c);
void CheckSharedRecords(CheckContext& c);
void CheckFetchedTexts(CheckContext& c);
void CheckGoldenReading(CheckContext& c);
void CheckGoldenWriting(CheckContext& c);
void CheckRaisedErrors(CheckContext& c);
void CheckIdentityTexts(CheckContext& c);
void CheckVersionResource(CheckContext& c);
void CheckFailedRequests(CheckContext& c);
void CheckLoadCycles(CheckContext& c);

}  // namespace jek::check
