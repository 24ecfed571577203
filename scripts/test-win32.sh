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
# A test program is run again when it fails, up to three times in all: about
# one run in a hundred of the stress programs ends with a segmentation fault
# inside Wine itself while the process exits, after every test in it passed
# (a core dump shows a thread of Wine's in a server call, taking a signal and
# faulting in its own thread lookup). A fault that shows every time still
# fails the build, and the failed attempt stays in ctest's output.
ctest --preset win32 -j "$(nproc)" --repeat until-pass:3
