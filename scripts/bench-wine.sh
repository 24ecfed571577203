#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The host loops through the real DLL under Wine beside the same loops run
# natively, on the same generated playlist, with the ratios.
#
#   scripts/bench-wine.sh                     1M entries, 5 repetitions each
#   scripts/bench-wine.sh --entries 100000    a size the native benchmarks have
#   scripts/bench-wine.sh --repeat 9
#
# It builds the optimised native preset (jek_bench, jek_make_playlist) and
# the Windows benchmark jek_wine_bench with the DLL from the win32 preset,
# writes the reader benchmark's playlist to a file, then times:
#   native  reader/plugin and writer/plugin_realloc of jek_bench (the loop of
#           bench/reader_bench.cpp and bench/writer_bench.cpp, in process);
#   Wine    jek_wine_bench FILE and jek_wine_bench --write FILE (the same
#           calls through the DLL's exports, each guarded and stack-checked;
#           bench/win32/), each under both managers: the process heap
#           (--manager heap) and a size-class heap (--manager size-class).
# Each figure is the fastest repetition; the reader's floor (an SSE2 line
# split of the same bytes) is timed in the same process as the reader. NATIVE_BUILD_DIR (build/native-release)
# and WIN32_BUILD_DIR (build/win32) choose the build trees; the Wine prefix is
# the one inside the win32 tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=${NATIVE_BUILD_DIR:-build/native-release}
win32=${WIN32_BUILD_DIR:-build/win32}
entries=1000000
repeat=5
while [ $# -gt 0 ]; do
  case "$1" in
    --entries) entries=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    *) echo "usage: scripts/bench-wine.sh [--entries 100000|1000000] [--repeat N]" >&2; exit 2 ;;
  esac
done
# Both native benchmarks are registered for these sizes only.
case "$entries" in
  100000 | 1000000) ;;
  *) echo "bench-wine.sh: --entries takes 100000 or 1000000" >&2; exit 2 ;;
esac

cmake --preset native-release -B "$native" -DJEK_BUILD_TESTS=OFF >/dev/null
cmake --build "$native" -j 4 --target jek_bench jek_make_playlist >/dev/null
# Only the Windows benchmark and the DLL: the tests of this tree are left as
# they are.
cmake --preset win32 -B "$win32" >/dev/null
cmake --build "$win32" -j 4 --target jek_wine_bench jek_wine_bench_plugin >/dev/null

playlist=$win32/bench-$entries.m3u
"$native/bench/jek_make_playlist" "$entries" "$playlist" >/dev/null
bytes=$(stat -c %s "$playlist")

echo "=== $(date -u +%Y-%m-%d) on $(nproc) cores: $entries entries, $bytes bytes ($playlist)"

# Native: the fastest repetition's time per iteration, from the JSON file.
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$native/bench/jek_bench" \
  --benchmark_filter="^(reader/plugin|writer/plugin_realloc)/entries:$entries/" \
  --benchmark_repetitions="$repeat" --benchmark_out="$json" --benchmark_out_format=json \
  >/dev/null 2>&1
# ns per entry of the fastest iteration of benchmark $1 (times are in ms).
native_ns() {
  awk -v want="\"$1/entries:$entries/" -v n="$entries" '
    /"name":/ { name = $2 }
    /"run_type":/ { type = $2 }
    /"real_time":/ && index(name, want) == 1 && type ~ /iteration/ {
      t = $2 + 0; if (best == "" || t < best) best = t
    }
    END { if (best == "") exit 1; printf "%.1f", best * 1e6 / n }' "$json"
}
native_read=$(native_ns reader/plugin)
native_write=$(native_ns writer/plugin_realloc)

. scripts/wine-env.sh
jek_wine_env "$root/$win32/wineprefix"
trap 'rm -f "$json"; jek_wine_stop' EXIT
# A server already running for the prefix is used as it is.
jek_wine_start
wine_bench=$win32/bench/win32/jek_wine_bench.exe
managers="heap size-class"
declare -A read_out write_out
for manager in $managers; do
  # Exit status 3: the blocks exceeded their bound, which the report's
  # bound line says; the times are still worth printing.
  read_out[$manager]=$(wine "$wine_bench" "$playlist" --manager "$manager" --repeat "$repeat") ||
    [ $? -eq 3 ]
  write_out[$manager]=$(wine "$wine_bench" --write "$playlist" --manager "$manager" --repeat "$repeat") ||
    [ $? -eq 3 ]
  echo "${read_out[$manager]}"
  echo "${write_out[$manager]}"
done

# Field $3 of the benchmark's line named $2 in the report $1.
figure() { awk -v key="$2" -v field="${3:-2}" '$1 == key { print $field; exit }' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v most="$2" 'BEGIN { print (r <= most ? "met" : "missed") }'; }

echo
echo "ns per entry, fastest of $repeat            native   Wine (checked)   ratio   Wine (unchecked)   ratio"
for manager in $managers; do
  wine_read=$(figure "${read_out[$manager]}" ns/entry)
  wine_read_unchecked=$(figure "${read_out[$manager]}" unchecked)
  read_ratio=$(ratio "$wine_read" "$native_read")
  printf "%-40s %8s %16s %7s %18s %7s   within 2: %s\n" \
    "reader host loop, $manager" "$native_read" "$wine_read" "$read_ratio" \
    "$wine_read_unchecked" "$(ratio "$wine_read_unchecked" "$native_read")" \
    "$(verdict "$read_ratio" 2)"
done
for manager in $managers; do
  wine_write=$(figure "${write_out[$manager]}" ns/entry)
  wine_write_unchecked=$(figure "${write_out[$manager]}" unchecked)
  printf "%-40s %8s %16s %7s %18s %7s\n" \
    "writer host loop (realloc), $manager" "$native_write" "$wine_write" \
    "$(ratio "$wine_write" "$native_write")" "$wine_write_unchecked" \
    "$(ratio "$wine_write_unchecked" "$native_write")"
done
echo
echo "reader under Wine beside the SSE2 line split of the same bytes, same process"
echo "manager        reader ns/entry   floor ns/entry   ratio"
for manager in $managers; do
  wine_read=$(figure "${read_out[$manager]}" ns/entry)
  floor=$(figure "${read_out[$manager]}" floor)
  floor_ratio=$(ratio "$wine_read" "$floor")
  printf "%-14s %15s %16s %7s   within 5: %s\n" "$manager" "$wine_read" "$floor" "$floor_ratio" \
    "$(verdict "$floor_ratio" 5)"
done
