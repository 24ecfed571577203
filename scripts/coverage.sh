#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# coverage.sh
# Builds the native tests with gcov counts (the native-coverage preset, in
# build/native-coverage), runs every one of them, and writes a map of what
# they did not reach in the plug-in's portable code (plugin/core/, reader/,
# writer/, identity/):
#
#   build/native-coverage/coverage/summary.txt   per folder and per file: lines
#                                                and branches reached, the lines
#                                                not reached, the lines with a
#                                                branch never taken
#   build/native-coverage/coverage/index.html    the same, line by line
#
# Branches that only an exception takes and branches the compiler made but
# the source cannot take are left out of the branch figures. The figures are
# a map, not a target: nothing checks them. Exits non-zero when the build or a
# test fails. JOBS sets the parallel jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/native-coverage
report=$build/coverage

command -v gcovr >/dev/null || { echo "coverage: gcovr is missing (scripts/install-deps.sh)" >&2; exit 2; }

cmake --preset native-coverage >/dev/null
cmake --build --preset native-coverage -j "$jobs"
# Counts of an earlier run would add to this one's.
find "$build" -name '*.gcda' -delete
ctest --preset native-coverage -j "$jobs"

rm -rf "$report"
mkdir -p "$report"
gcovr --root . --object-directory "$build" -j "$jobs" \
  --filter 'plugin/core/' --filter 'plugin/reader/' --filter 'plugin/writer/' --filter 'plugin/identity/' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json "$report/coverage.json" --html-details "$report/index.html"

python3 scripts/coverage_summary.py "$report/coverage.json" >"$report/summary.txt"
cat "$report/summary.txt"
echo "coverage: $report/summary.txt, line by line in $report/index.html"
