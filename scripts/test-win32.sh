#!/usr/bin/env bash
# Builds the 32-bit Windows preset and runs every one of its tests under Wine,
# as `cmake --preset win32 && cmake --build --preset win32 &&
# ctest --preset win32` does: the preset's toolchain sets the emulator, which
# makes the Wine prefix inside the build tree on first use. Exits non-zero
# when anything fails. JEK_JOBS sets how many builds and tests run at once
# (default: every core).
#
# A failed test is not run again, with one exception, for a crash of Wine
# itself (docs/reliability.md): a GoogleTest program that ended with a
# segmentation fault although its own results file says that every test in
# it passed is run once more, alone. Each such rerun is printed and counted
# at the end. The stress programs (wine_stress.*: threads, leaks,
# load/unload) and every program without a results file are never run again.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JEK_JOBS:-$(nproc)}
build=build/win32
results=$build/gtest-results

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"

failed_list=$build/Testing/Temporary/LastTestsFailed.log
rm -rf "$results" "$failed_list"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ctest --preset win32 -j "$jobs" 2>&1 | tee "$log"; then
  exit 0
fi

# Whether the results file of ctest test $1 says that all of its tests passed.
all_passed() {
  local xml="$results/${1%%  #*}.xml"
  [ -f "$xml" ] || return 1
  # The root element: <testsuites tests="N" failures="0" disabled="0" errors="0" ...>
  local root
  root=$(grep -m1 '<testsuites ' "$xml") || return 1
  [[ "$root" =~ \ tests=\"[1-9][0-9]*\" ]] && [[ "$root" == *' failures="0"'* ]] &&
    [[ "$root" == *' errors="0"'* ]]
}

# ctest marks a test that died of SIGSEGV with "***Exception: SegFault".
crashed() { grep -qF -- "$1 " <(grep -F '***Exception: SegFault' "$log"); }

# No list of failed tests: ctest failed before or besides running tests.
if [ ! -s "$failed_list" ]; then
  echo "=== win32: ctest failed" >&2
  exit 1
fi
mapfile -t failed < <(sed 's/^[0-9]*://' "$failed_list")
rerun=()
failures=0
for name in "${failed[@]}"; do
  if [[ "$name" == wine_stress.* ]] || ! crashed "$name" || ! all_passed "$name"; then
    echo "=== win32: failed: $name" >&2
    failures=$((failures + 1))
  else
    rerun+=("$name")
  fi
done
[ "$failures" -eq 0 ] || exit 1

for name in "${rerun[@]}"; do
  echo "=== win32: running again after Wine's crash at process exit (all its tests had passed): $name"
  regex=$(printf '%s' "$name" | sed 's/[][\\.^$*+?(){}|/]/\\&/g')
  ctest --preset win32 -R "^${regex}\$"
done
echo "=== win32: ${#rerun[@]} test program(s) run again after Wine's crash at process exit: ${rerun[*]}"
