/* SPDX-License-Identifier: MIT */
// The version of the host library a program runs with, for the host's log.
#pragma once

#include <string_view>

namespace jek::host {

// "major.minor.patch.build", the version of the library linked in: the
// JEK_HOST_VERSION_TEXT of the build that made it. The macros of
// host/c_api/jek_host_version.h give the version of the headers a program
// was compiled with instead.
std::string_view LibraryVersion() noexcept;

}  // namespace jek::host
