#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ./run PLAYLIST: reads an M3U playlist through the plug-in under Wine, prints
# its entries, then the M3U text that the plug-in writes back for them and
# what that text leaves out. Exits 0 when both were shown.
# Installs what is missing and builds the DLL and plhost first.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: ./run PLAYLIST" >&2
  exit 2
fi
if [ ! -f "$1" ]; then
  echo "./run: no such playlist: $1" >&2
  exit 2
fi
playlist=$(realpath "$1")
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/win32
. scripts/wine-env.sh

scripts/install-deps.sh
echo "Building the plug-in and plhost (preset win32)..."
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target plhost plhost_plugin -j "${JEK_JOBS:-$(nproc)}" >/dev/null

jek_wine_env "$build/wineprefix"
work=$(mktemp -d)
trap 'jek_wine_stop; rm -rf "$work"' EXIT
jek_wine_start

plhost=$build/tools/plhost/plhost.exe
win_playlist=$(winepath -w "$playlist" 2>/dev/null)
win_written=$(winepath -w "$work/written.m3u" 2>/dev/null)

status=0
echo
echo "Entries of $1, as the plug-in reads them:"
wine "$plhost" read "$win_playlist" || status=$?
echo
echo "The M3U text that the plug-in writes for them:"
converted=0
wine "$plhost" convert "$win_playlist" "$win_written" || converted=$?
if [ -f "$work/written.m3u" ]; then
  cat "$work/written.m3u"
  # convert says what the text leaves out of the playlist (the mixtape's
  # comment line) and gives 1 for it; into a new file it writes all the
  # same, and that text is what is shown here.
  if [ "$converted" = 1 ]; then converted=0; fi
fi
if [ "$converted" != 0 ]; then status=$converted; fi
exit "$status"
