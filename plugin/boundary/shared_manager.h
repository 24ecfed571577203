/* SPDX-License-Identifier: MIT */
// The plug-in's side of FastShareMem, the shared memory manager: joining the
// manager that the host has published at a fixed place of the process, and
// leaving it again. The protocol is in docs/abi.md and abi/shared_abi.h.
#pragma once

namespace jek::boundary {

enum class JoinOutcome {
  Joined,            // the core's memory operations now go to the host's manager
  AddressReserved,   // the place is taken by something that is not a published manager
  AddressRelocated,  // the place could only be had elsewhere
  NotPublished,      // the place is free: the host published nothing
};

// Joins the manager published at the place when a committed, readable region
// begins there and holds a record with the right signature, version and own
// address; otherwise probes the place with VirtualAlloc (giving back whatever
// it got) to tell the failures apart, and routes nothing. Never throws.
JoinOutcome JoinSharedManager() noexcept;

// The text of the message box for a failed join; null for Joined. Never throws.
const char* JoinFailureText(JoinOutcome outcome) noexcept;

// The caption of that message box: the component's name. Never throws.
inline constexpr const char* kSharedManagerCaption = "FastShareMem";

// Whether the record that was joined is still published, unchanged. Never throws.
bool JoinedManagerStillPublished() noexcept;

// Routes the core's memory operations back to the private heap. Never throws.
void LeaveSharedManager() noexcept;

}  // namespace jek::boundary
