/* SPDX-License-Identifier: MIT */
// What the library does when it is loaded and unloaded, in order.
#pragma once

namespace jek::boundary {

// Load: (1) prepares from the private heap the lead bytes, the lower-casing
// service and the two memory-error objects; (2) joins the shared memory
// manager, the last step. On a failure the steps that ran are undone in
// reverse, a message box reports it, and the result is false. Never throws.
bool LoadLibrarySteps() noexcept;

// Unload, undoing only what load did: (1) gives up the state's texts while the
// shared manager is still joined; (2) leaves the shared manager; (3) frees
// what load prepared to the private heap. Safe to call more than once and
// after a failed load. Never throws.
void UnloadLibrarySteps() noexcept;

}  // namespace jek::boundary
