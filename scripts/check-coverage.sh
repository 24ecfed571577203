#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/check-coverage.sh [PLHOST_EXE]
# What `plhost check` alone reaches of the plug-in: builds the DLL with gcov
# counts (MinGW's, unoptimised, in build/win32-coverage), runs every check of
# plhost check on it under Wine, one check at a time so that no two processes
# write the counts at once, and writes a line and branch map of plugin/core/,
# reader/, writer/, identity/ and boundary/:
#
#   build/win32-coverage/coverage/summary.txt   per folder and per file: lines
#                                               and branches reached, the lines
#                                               not reached, the lines with a
#                                               branch never taken
#   build/win32-coverage/coverage/index.html    the same, line by line
#
# The checking plhost.exe is this tree's win32 build unless PLHOST_EXE names
# another (an older build, to compare). Branches that only an exception takes
# and branches the compiler made but the source cannot take are left out of
# the branch figures, as in scripts/coverage.sh. Runs outside ./test: about a
# minute. JOBS sets the parallel jobs of the build (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-4}
build=$root/build/win32-coverage
report=$build/coverage
command -v gcovr >/dev/null || { echo "check-coverage: gcovr is missing (scripts/install-deps.sh)" >&2; exit 2; }

# The build maps its paths away for reproducible files; gcov needs them, so
# a map of the tree onto itself goes last on every compiler line, where it
# takes precedence.
launcher=$build/keep-paths.sh
mkdir -p "$build"
printf '#!/bin/sh\nexec "$@" -ffile-prefix-map=%s=%s\n' "$root" "$root" >"$launcher"
chmod +x "$launcher"
cmake -S . -B "$build" --toolchain "$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Debug \
  -DJEK_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" >/dev/null
cmake --build "$build" --target JEK_PL_M3U -j "$jobs" >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target plhost -j "$jobs" >/dev/null
plhost=${1:-$root/build/win32/tools/plhost/plhost.exe}
dll=$build/plugin/boundary/JEK_PL_M3U.dll
prefix=$root/build/win32/wineprefix

find "$build" -name '*.gcda' -delete
names=$("$root/scripts/wine-run.sh" "$prefix" "$plhost" check --list | cut -d' ' -f1 | tr -d '\r')
for name in $names; do
  # The verdict is not the point here: an instrumented DLL writes its counts
  # at unload, which the load-cycles check may see as work left behind.
  "$root/scripts/wine-run.sh" "$prefix" "$plhost" --plugin "$dll" check "$name" | head -n 1 || true
done

rm -rf "$report"
mkdir -p "$report"
gcovr "$build" --root . --object-directory "$build" --gcov-executable i686-w64-mingw32-gcov \
  --filter 'plugin/core/' --filter 'plugin/reader/' --filter 'plugin/writer/' \
  --filter 'plugin/identity/' --filter 'plugin/boundary/' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json "$report/coverage.json" --html-details "$report/index.html"
python3 "$root/scripts/coverage_summary.py" "$report/coverage.json" >"$report/summary.txt"
head -n 8 "$report/summary.txt"
echo "check-coverage: $report/summary.txt, $report/index.html"
