/* SPDX-License-Identifier: MIT */
// In place of plugin/boundary/held_arguments.h for the plug-in built as
// unheld_arguments.dll (tests/check/CMakeLists.txt): CallHolding runs the
// body without a reference on the texts, a plug-in that takes no argument
// holds and is otherwise the real one. The argument-holds check must name it.
#pragma once

#include <concepts>

#include "core/host_string.h"

namespace jek::boundary {

template <class Body, std::same_as<HostString>... Texts>
void CallHolding(Body&& body, Texts...) {
  body();
}

}  // namespace jek::boundary
