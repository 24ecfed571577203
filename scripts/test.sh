#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test run: installs what is missing, builds every preset, runs every
# test (native, with sanitizers in 64 and 32 bits, and the 32-bit Windows
# build under Wine).
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JEK_JOBS:-$(nproc)}

scripts/install-deps.sh

for preset in native-debug native-asan native-asan32; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "=== win32 (under Wine)"
scripts/test-win32.sh

echo "=== format"
scripts/format-check.sh

echo "=== clang-tidy"
TIDY_JOBS=${TIDY_JOBS:-$jobs} scripts/tidy.sh

echo "=== fuzzers (short run)"
scripts/fuzz.sh --short

echo "=== release package (built, unpacked, checked under Wine)"
scripts/package-check.sh
