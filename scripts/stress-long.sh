#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The long versions of the Wine stress suite, each printing its figures:
#   load/unload   10,000 cycles in one process, and 10,000 threads that end
#                 after an error raised inside the plug-in
#   threads       8 host threads x 1,000,000 retain/release rounds against
#                 the calling thread
#   allocations   every request failed in turn: each export, refused frees,
#                 and a whole session of a 2,000-entry playlist
#   hostile       64 MiB lines, every byte, range edges, plhost's files
#   exit          500 host processes, each way, that end with the plug-in
#                 loaded and texts held on both sides
# Usage: scripts/stress-long.sh [GROUP...]   (default: all five)
# The win32 build goes to build/win32, or to $JEK_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${JEK_BUILD_DIR:-$root/build/win32}
. scripts/wine-env.sh

cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target jek_wine_stress_tests

jek_wine_env "$build/wineprefix"
trap jek_wine_stop EXIT
jek_wine_start

exe=$build/tests/wine_stress/jek_wine_stress_tests.exe
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(load/unload threads allocations hostile exit)

run() {
  local name=$1
  shift
  echo "=== $name: $*"
  local start=$SECONDS
  # The figures and the verdict; the whole output when something failed.
  local log
  log=$(mktemp)
  if wine "$exe" "$@" >"$log" 2>&1; then
    grep -E '^\[ figure \]|^\[  PASSED  \]' "$log"
    echo "    $((SECONDS - start)) s"
    rm -f "$log"
  else
    cat "$log"
    rm -f "$log"
    echo "=== $name FAILED" >&2
    exit 1
  fi
}

for group in "${groups[@]}"; do
  case $group in
    load/unload) run "$group" --gtest_filter='LoadUnload.*' --cycles=10000 ;;
    threads) run "$group" --gtest_filter='RefCountThreads.*' --threads=8 --rounds=1000000 ;;
    allocations)
      run "$group" --gtest_filter='*AllocationFailure*:*RefusedFree*:SessionFailure.*' \
        --session-entries=2000
      ;;
    hostile) run "$group" --gtest_filter='HostileInput.*:*PlhostRead*' ;;
    exit) run "$group" --gtest_filter='ProcessExit.*' --exit-runs=500 ;;
    *)
      echo "unknown group '$group' (load/unload, threads, allocations, hostile, exit)" >&2
      exit 2
      ;;
  esac
done
