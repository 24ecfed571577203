/* SPDX-License-Identifier: MIT */
// What plhost is doing, so that a failure without words of its own (memory
// running out) can still say when it happened.
#pragma once

#include <string>

namespace jek::plhost {

// Notes `what` ("reading 'list.m3u'") as plhost's current work. Throws
// std::bad_alloc (the text is made before the work that may run out).
void SetActivity(std::string what);

// The work last noted; "starting" before any. Never throws.
const std::string& Activity() noexcept;

}  // namespace jek::plhost
