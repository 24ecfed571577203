/* SPDX-License-Identifier: MIT */
// An address of code as a FAIL line names it: the address, and the module it
// lies in with its offset there, so that a maintainer can find the
// instruction in the plug-in's own disassembly.
#pragma once

#include <cstdint>
#include <string>

namespace jek::util {

// "0x6BC41234 (JEK_PL_M3U.dll+0x1234)", or the address alone when no module
// of the process holds it.
std::string CodeLocation(uint32_t address);

}  // namespace jek::util
