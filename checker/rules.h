/* SPDX-License-Identifier: MIT */
// The reader's and the writer's rules, each tried at its boundaries on a
// freshly loaded plug-in; golden-reading and golden-writing run them after
// the golden playlists.
#pragma once

#include "checker/check_context.h"

namespace jek::check {

// Each rule of reading a line: the path test, the title from the file name,
// the flags, the extension test, the marker, the title and the duration
// field over the whole integer grammar.
void CheckReadingRules(CheckContext& c);

// Each rule of writing an entry: the header, the info line for a title that
// ends in a space, the duration as decimal text at its limits, the extension
// test, the path as passed.
void CheckWritingRules(CheckContext& c);

}  // namespace jek::check
