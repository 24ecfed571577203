// SPDX-License-Identifier: MIT
#include "host/library_version.h"

#include "host/c_api/jek_host_version.h"

namespace jek::host {

// Gives the C API header's version macro as a view, copying nothing.
std::string_view LibraryVersion() noexcept { return JEK_HOST_VERSION_TEXT; }

}  // namespace jek::host
