/* SPDX-License-Identifier: MIT */
// The comparison behind the export-table check, for any expected table: the
// check gives it its own table (expected_exports.h), the tests theirs.
#pragma once

#include <span>

#include "checker/check_context.h"
#include "checker/pe_file.h"
#include "host/plugin_exports.h"

namespace jek::check {

// Records in `c` each way the export directory `exports` differs from
// `expected`: a name it does not list (a decorated name among them), a listed
// name missing or with another ordinal, a name exported twice, an address
// table with more or fewer entries than the list. Argument bytes are not
// compared (the file does not hold them). Returns whether nothing differed.
bool CompareExports(CheckContext& c, const PeExports& exports,
                    std::span<const host::ExportSlot> expected);

}  // namespace jek::check
