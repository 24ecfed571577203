#!/usr/bin/env bash
# Builds the 32-bit Windows preset and runs its tests under Wine, with a
# prefix inside the build tree. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/win32
. scripts/wine-env.sh

cmake --preset win32 -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh;$build/wineprefix" >/dev/null
cmake --build --preset win32 -j "$(nproc)"

jek_wine_env "$build/wineprefix"
trap jek_wine_stop EXIT
# With the server and the prefix up, each test program starts in a fraction
# of a second instead of seconds.
jek_wine_start
ctest --preset win32 -j "$(nproc)"
