#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the generated suites with fresh seeds, round after round: where ./test
# runs the same seeds every time, each round here draws a new seed (printed)
# and runs, from it,
#   - plhost's file invariant (tests/wine/plhost_file_invariant.py) on CASES
#     generated cases, then its fixed checks;
#   - plhost's adversarial suites in their long mode (scripts/adversarial-long.sh):
#     CASES playlists a command, of up to 400 lines, every way of misbehaving;
#   - the fuzzers' long run (scripts/fuzz.sh --long): FUZZ_SECONDS per fuzzer,
#     on everything earlier long runs kept, then the corpus replay.
# It stops at the first failure, whose own message gives the command that
# replays it; the last line names the round, the seed and the step.
#
# Usage: scripts/fresh-seeds.sh [--minutes M | --rounds R] [--cases N] [--fuzz-seconds S]
#   --minutes M       start no round after M minutes (a round runs to its end)
#   --rounds R        R rounds
#                     (neither: until stopped, Ctrl-C)
#   --cases N         cases of the file invariant and of the adversarial suites (500)
#   --fuzz-seconds S  seconds per fuzzer (120)
# The win32 build is build/win32 (JEK_BUILD_DIR elsewhere), the fuzz build
# build/native-fuzz (JEK_FUZZ_BUILD_DIR); JEK_JOBS is passed on to fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: $0 [--minutes M | --rounds R] [--cases N] [--fuzz-seconds S]" >&2
  exit 2
}
minutes=
rounds=
cases=500
fuzz_seconds=120
while [ "$#" -gt 0 ]; do
  if [ "$#" -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then usage; fi
  case "$1" in
    --minutes) minutes=$2 ;;
    --rounds) rounds=$2 ;;
    --cases) cases=$2 ;;
    --fuzz-seconds) fuzz_seconds=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -z "$minutes" ] || [ -z "$rounds" ] || usage

build=${JEK_BUILD_DIR:-$root/build/win32}
export JEK_BUILD_DIR=$build
cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j 4 --target plhost plhost_plugin jek_gate_plugin >/dev/null

# A seed of 31 bits from the kernel's generator, never 0.
draw_seed() { echo $(($(od -An -N4 -tu4 /dev/urandom) % 2147483647 + 1)); }

# Runs one step of the round; on a failure names it and stops.
step() {
  local name=$1
  shift
  echo "--- $name"
  if ! "$@"; then
    echo "=== round $round, seed $seed: $name FAILED; the replay of the failure is printed above" >&2
    exit 1
  fi
}

# The scripts that start a Wine server of their own (adversarial-long.sh)
# stop when one is still up for the prefix: wine-run.sh keeps the server of
# the file invariant's runs 30 s after their end.
. scripts/wine-env.sh
stop_wine() {
  (
    jek_wine_env "$build/wineprefix"
    jek_wine_stop
  )
}

file_invariant() {
  LC_ALL=C.UTF-8 EMULATOR="$root/scripts/wine-run.sh|$build/wineprefix" \
    PLHOST="$build/tools/plhost/plhost.exe" GATE="$build/tests/wine/gate/gate_plugin.dll" \
    SOURCE="$root" SCRATCH="$build/fresh-seeds/file_invariant" \
    python3 tests/wine/plhost_file_invariant.py --seed "$1" --cases "$cases"
}

start=$SECONDS
round=0
while true; do
  if [ -n "$rounds" ] && [ "$round" -ge "$rounds" ]; then break; fi
  if [ -n "$minutes" ] && [ $((SECONDS - start)) -ge $((minutes * 60)) ]; then break; fi
  round=$((round + 1))
  seed=$(draw_seed)
  echo "=== round $round, seed $seed"
  step "file invariant" file_invariant "$seed"
  stop_wine
  step "adversarial suites" scripts/adversarial-long.sh "$cases" "$seed"
  step "fuzzers" scripts/fuzz.sh --long "$fuzz_seconds" "$seed"
done
echo "=== $round round(s) without a failure in $((SECONDS - start)) s"
