/* SPDX-License-Identifier: MIT */
// The code-page services of the core (core/text_services.h) as Windows
// provides them: CharLowerBuffA for lower-casing, and the lead bytes of the
// ANSI code page of the thread's locale at load.
#pragma once

namespace jek::boundary {

// Fills ActiveLeadBytes from the ANSI code page of the thread locale
// (GetLocaleInfoA, read with the integer syntax of the core; GetACP when that
// fails) and installs CharLowerBuffA as the lower-casing service. Never throws.
void InstallCodePageServices() noexcept;

// Empties ActiveLeadBytes and restores the core's ASCII lower-casing. Never throws.
void RemoveCodePageServices() noexcept;

}  // namespace jek::boundary
