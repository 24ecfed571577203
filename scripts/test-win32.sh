#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the 32-bit Windows preset and runs every one of its tests under Wine,
# as `cmake --preset win32 && cmake --build --preset win32 &&
# ctest --preset win32` does: the preset's toolchain sets the emulator, which
# makes the Wine prefix inside the build tree on first use. Exits non-zero
# when anything fails; a failed test is never run again. JEK_JOBS sets how
# many builds and tests run at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JEK_JOBS:-$(nproc)}

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
rm -rf build/win32/gtest-results
ctest --preset win32 -j "$jobs"
