# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the plhost benchmarks (scripts/bench-plhost.sh,
# bench/plhost-collection.sh), from the repository's top folder: plhost as
# the package ships it, under Wine, and the arithmetic of their summaries.
#
# jek_bench_plhost WORK [TARGET...]  builds plhost, the plug-in and the
#     TARGETs (preset win32), copies plhost.exe and the DLL with their debug
#     information stripped (as scripts/package.sh does) into WORK/bin, sets
#     the arrays wine_run (the runner and the build tree's prefix) and
#     plhost (plhost.exe under it), and starts the server and the prefix,
#     so that no measured run starts them.
# jek_median N...    the median of the numbers
# jek_maximum N...   the largest of the numbers
# jek_mb KB          KB in MB, one decimal
# jek_ratio A B      A / B, one decimal

jek_bench_plhost() {
  local work=$1 objcopy=i686-w64-mingw32-objcopy
  shift
  cmake --preset win32 >/dev/null
  cmake --build build/win32 -j 4 --target plhost plhost_plugin "$@" >/dev/null
  mkdir -p "$work/bin"
  "$objcopy" --strip-all build/win32/tools/plhost/plhost.exe "$work/bin/plhost.exe"
  "$objcopy" --strip-all build/win32/tools/plhost/JEK_PL_M3U.dll "$work/bin/JEK_PL_M3U.dll"
  wine_run=(scripts/wine-run.sh "$PWD/build/win32/wineprefix")
  plhost=("${wine_run[@]}" "$work/bin/plhost.exe")
  "${plhost[@]}" --version >/dev/null
}

jek_median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
jek_maximum() { printf '%s\n' "$@" | sort -g | tail -1; }
jek_mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
jek_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
