#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The long mode of plhost's adversarial suites (tests/adversarial/): many
# more generated playlists, of up to 400 lines, through adapt and convert,
# and every way of misbehaving for each export of the misbehaving plug-in.
# Usage: scripts/adversarial-long.sh [CASES [SEED]]
#   CASES  playlists per command (default 2000), of up to 400 lines each
#   SEED   the first seed (default: taken from the clock, printed)
# A failure prints the command that runs its case alone (the program under
# scripts/wine-run.sh, --seed=N --cases=1 --size=400) and the playlist.
# scripts/fresh-seeds.sh runs this with a fresh seed each round.
# The win32 build goes to build/win32, or to $JEK_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${JEK_BUILD_DIR:-$root/build/win32}
cases=${1:-2000}
seed=${2:-$(date +%s)}
. scripts/wine-env.sh

cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j 4 --target jek_plhost_adversary_tests

jek_wine_env "$build/wineprefix"
trap jek_wine_stop EXIT
jek_wine_start

echo "=== adversarial suites: $cases cases, seed $seed"
start=$SECONDS
wine "$build/tests/adversarial/jek_plhost_adversary_tests.exe" --seed="$seed" --cases="$cases" \
  --size=400 --every-way
echo "    $((SECONDS - start)) s"
