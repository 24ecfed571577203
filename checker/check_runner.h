/* SPDX-License-Identifier: MIT */
// Who ran a check, for its summary line, so that a report is a record of
// where it was made: the program (its file's name and the build's version)
// and the Windows it ran on, as Windows itself tells it ("plhost VERSION,
// Windows 10.0.19045"), with Wine's version where Wine runs it.
#pragma once

#include <string>

namespace jek::check {

std::string CheckRunner();

}  // namespace jek::check
