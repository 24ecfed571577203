#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/mutants.sh [--ctest] [NAME...]
# Tests the tests: applies each mutant of tests/mutants (every one when no
# NAME is given; a NAME is a patch's file name without .patch, or its number)
# to a scratch copy of the tree, rebuilds the plug-in DLL there with the win32
# preset, and runs the plhost of this tree's own win32 build, unmodified, as
# `plhost check` against it. With --ctest it also builds the scratch tree
# whole and runs `ctest --preset win32` there. Prints one line a mutant: the
# checks that failed it and the rules of docs/abi.md their FAIL lines name,
# or LET THROUGH. Exits 1 when plhost check let any mutant through, or failed
# one without a FAIL line naming a check, with a FAIL line that names no rule,
# or without its summary line. JEK_JOBS sets the parallel jobs (default 4); the scratch copy
# is build/mutants (JEK_MUTANT_DIR elsewhere) and stays for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JEK_JOBS:-4}
with_ctest=0
if [ "${1:-}" = "--ctest" ]; then
  with_ctest=1
  shift
fi

patches=()
if [ $# -eq 0 ]; then
  patches=(tests/mutants/*.patch)
else
  for name in "$@"; do
    found=(tests/mutants/"$name"*.patch)
    [ -e "${found[0]}" ] || { echo "mutants.sh: no mutant $name" >&2; exit 2; }
    patches+=("${found[0]}")
  done
fi

# The unmodified plhost, built from this tree.
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" --target plhost >/dev/null
plhost=$root/build/win32/tools/plhost/plhost.exe
prefix=$root/build/win32/wineprefix

# The scratch copy: the tracked files as they are in this worktree.
scratch=${JEK_MUTANT_DIR:-$root/build/mutants}
src=$scratch/src
rm -rf "$src"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src"
# A repository of its own, so that git apply works on the copy alone and
# never on this worktree around it.
git -C "$src" init -q
(cd "$src" && cmake --preset win32 >/dev/null)
dll=$src/build/win32/plugin/boundary/JEK_PL_M3U.dll
logs=$scratch/logs
mkdir -p "$logs"

let_through=0
for patch in "${patches[@]}"; do
  name=$(basename "$patch" .patch)
  git -C "$src" apply "$root/$patch"
  if ! (cd "$src" && cmake --build --preset win32 -j "$jobs" --target JEK_PL_M3U) \
      >"$logs/$name.build" 2>&1; then
    echo "$name: does not build (see $logs/$name.build)"
    git -C "$src" apply -R "$root/$patch"
    let_through=1
    continue
  fi
  status=0
  "$root/scripts/wine-run.sh" "$prefix" "$plhost" --plugin "$dll" check >"$logs/$name.check" \
    2>&1 || status=$?
  failing=$(sed -n 's/^FAIL \([a-z-]*\): .*/\1/p' "$logs/$name.check" | tr '\n' ' ')
  summary=$(grep -c ' checks passed on ' "$logs/$name.check" || true)
  rules=$(sed -n 's/^FAIL [a-z-]*: //p' "$logs/$name.check" | grep -o '\[[A-Z][0-9]*\] ' |
            tr -d '[] ' | sort -u | sort -k1.1,1.1 -k1.2n | tr '\n' ' ' || true)
  unnamed=$(grep '^FAIL ' "$logs/$name.check" | grep -cv '^FAIL [a-z-]*: \[[A-Z][0-9]*\] ' || true)
  if [ "$status" -eq 1 ] && [ -n "$failing" ] && [ "$summary" -eq 1 ] && [ "$unnamed" -eq 0 ]; then
    line="$name: plhost check fails ${failing% } (rules ${rules% })"
  elif [ "$status" -eq 1 ] && [ "$unnamed" -ne 0 ]; then
    line="$name: plhost check fails with $unnamed FAIL lines that name no rule (see $logs/$name.check)"
    let_through=1
  else
    line="$name: plhost check LET THROUGH (exit status $status; see $logs/$name.check)"
    let_through=1
  fi
  if [ "$with_ctest" -eq 1 ]; then
    if (cd "$src" && cmake --build --preset win32 -j "$jobs" && rm -rf build/win32/gtest-results &&
        ctest --preset win32 -j "$jobs") >"$logs/$name.ctest" 2>&1; then
      line="$line; ctest LET THROUGH"
    else
      failed=$(grep -cE '^[[:space:]]*[0-9]+ - ' "$logs/$name.ctest" || true)
      outside=$(grep -E '^[[:space:]]*[0-9]+ - ' "$logs/$name.ctest" |
                grep -cvE ' - (check\.|plhost\.check)' || true)
      line="$line; ctest fails $failed tests, $outside of them outside the check's own"
    fi
  fi
  echo "$line"
  git -C "$src" apply -R "$root/$patch"
done
exit "$let_through"
