#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# plhost end to end under Wine, as a user runs it, beside the npm parser's
# end-to-end JSON job and an I/O floor, in interleaved rounds.
#
#   scripts/bench-plhost.sh            1M entries in ROUNDS rounds, then 4M and 12M once
#   scripts/bench-plhost.sh --quick    1M entries in ROUNDS rounds, then 4M once
#
# plhost runs as the package ships it: plhost.exe and the DLL with their
# debug information stripped (scripts/package.sh does the same), copied into
# BENCH_DIR/bin. Each round on the 1M-entry playlist runs, one after the
# other: `plhost read --json`, the npm JSON job (bench/npm_json_job.mjs: node
# reads the file, m3u-parser-generator parses it, the entries are printed as
# JSON), `plhost convert`, and the I/O floor (jek_io_floor: a Windows program
# under the same Wine that reads the playlist and writes as many bytes as
# read --json wrote, into a file as read --json does). Interleaving puts the machine's changing load on every
# job alike; the ratio of a round is the npm job's time over read --json's in
# that round. The script prints every round, then the median and the worst
# ratio, the median of each job and its peak resident memory (GNU time's
# maximum resident set size of the process that runs plhost.exe or node;
# the wineserver, started before, is not counted). The larger playlists run
# once each, for memory that does not grow. Ends with the targets, each met
# or missed, and exits 1 when one is missed.
#
# ROUNDS (default 7) rounds; BENCH_DIR holds the playlists, the stripped
# programs and the outputs (default build/plhost-bench, about 4.5 GB at the
# peak with 12M entries).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/npm-peer.sh
. scripts/bench-common.sh

sizes=(4000000 12000000)
[ "${1:-}" = --quick ] && sizes=(4000000)
rounds=${ROUNDS:-7}
work=${BENCH_DIR:-build/plhost-bench}
peak_target_kb=$((64 * 1024))
median_target=6
worst_target=4

cmake --preset native-release -B build/native-release -DJEK_BUILD_TESTS=OFF >/dev/null
cmake --build build/native-release -j 4 --target jek_make_playlist >/dev/null
jek_bench_plhost "$work" jek_io_floor
io_floor=("${wine_run[@]}" build/win32/bench/win32/jek_io_floor.exe)

# run OUT_FILE COMMAND...: runs COMMAND with standard output in OUT_FILE and
# prints "SECONDS KB" (elapsed time, peak resident memory).
run() {
  local out=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$out" 2>"$work/stderr.txt" ||
    { echo "failed: $* ($(cat "$work/stderr.txt"))" >&2; exit 2; }
  cat "$work/time.txt"
}
# entries_of JOB FILE: the entries that JOB's output FILE holds.
entries_of() {
  case $1 in
    json) grep -c '"line": ' "$2" ;;
    npm) grep -c '"path": ' "$2" ;;
    convert) grep -c -v '^#' "$2" ;;
  esac
}

echo "=== $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores (load $(cut -d' ' -f1-3 /proc/loadavg)), $(wine --version), node $(node --version 2>/dev/null || echo -)"
have_npm=0
jek_npm_peer_install build/native-release/npm-compare && have_npm=1
playlist=$work/playlist-1000000.m3u
[ -f "$playlist" ] || build/native-release/bench/jek_make_playlist 1000000 "$playlist" >/dev/null
declare -a json_s json_kb npm_s npm_kb convert_s convert_kb floor_s floor_kb ratios
echo
echo "=== 1000000 entries ($(stat -c %s "$playlist") bytes), $rounds interleaved rounds, seconds"
printf '%-6s %12s %10s %10s %10s %8s\n' round "read --json" "npm job" convert "I/O floor" ratio
for round in $(seq "$rounds"); do
  read -r s kb < <(run "$work/out.json" "${plhost[@]}" read --json "$playlist")
  got=$(entries_of json "$work/out.json")
  [ "$got" = 1000000 ] || { echo "plhost read --json gave $got entries, not 1000000" >&2; exit 2; }
  json_bytes=$(stat -c %s "$work/out.json")
  rm -f "$work/out.json"
  json_s+=("$s") json_kb+=("$kb")
  npm=- ratio=-
  if [ $have_npm = 1 ]; then
    read -r npm kb < <(run "$work/npm.json" node bench/npm_json_job.mjs build/native-release/npm-compare "$playlist")
    got=$(entries_of npm "$work/npm.json")
    rm -f "$work/npm.json"
    [ "$got" = 1000000 ] || { echo "the npm job gave $got entries, not 1000000" >&2; exit 2; }
    npm_s+=("$npm") npm_kb+=("$kb")
    ratio=$(awk -v a="$npm" -v b="$s" 'BEGIN { printf "%.2f", a / b }')
    ratios+=("$ratio")
  fi
  read -r c kb < <(run /dev/null "${plhost[@]}" convert "$playlist" "$work/out.m3u")
  got=$(entries_of convert "$work/out.m3u")
  rm -f "$work/out.m3u"
  [ "$got" = 1000000 ] || { echo "plhost convert gave $got entries, not 1000000" >&2; exit 2; }
  convert_s+=("$c") convert_kb+=("$kb")
  read -r f kb < <(run "$work/floor.out" "${io_floor[@]}" "$playlist" "$json_bytes")
  rm -f "$work/floor.out"
  floor_s+=("$f") floor_kb+=("$kb")
  printf '%-6s %12s %10s %10s %10s %8s\n' "$round" "$s" "$npm" "$c" "$f" "$ratio"
done

echo
printf '%-22s %14s %10s %14s %12s\n' job "median seconds" "worst" "ns/entry" "peak MB"
summary() {
  local name=$1 m
  local -n seconds=$2 kbs=$3
  m=$(jek_median "${seconds[@]}")
  printf '%-22s %14s %10s %14.0f %12s\n' "$name" "$m" "$(jek_maximum "${seconds[@]}")" \
    "$(awk -v s="$m" 'BEGIN { print s * 1000 }')" "$(jek_mb "$(jek_maximum "${kbs[@]}")")"
}
summary "plhost read --json" json_s json_kb
[ $have_npm = 1 ] && summary "npm JSON job" npm_s npm_kb
summary "plhost convert" convert_s convert_kb
summary "I/O floor" floor_s floor_kb

declare -A big_s big_kb
for n in "${sizes[@]}"; do
  big=$work/playlist-$n.m3u
  [ -f "$big" ] || build/native-release/bench/jek_make_playlist "$n" "$big" >/dev/null
  read -r s kb < <(run "$work/out.json" "${plhost[@]}" read --json "$big")
  got=$(entries_of json "$work/out.json")
  rm -f "$work/out.json"
  [ "$got" = "$n" ] || { echo "plhost read --json gave $got entries, not $n" >&2; exit 2; }
  big_s[$n json]=$s big_kb[$n json]=$kb
  read -r s kb < <(run /dev/null "${plhost[@]}" convert "$big" "$work/out.m3u")
  got=$(entries_of convert "$work/out.m3u")
  rm -f "$work/out.m3u"
  [ "$got" = "$n" ] || { echo "plhost convert gave $got entries, not $n" >&2; exit 2; }
  big_s[$n convert]=$s big_kb[$n convert]=$kb
done
for n in "${sizes[@]}"; do
  echo "$n entries ($(stat -c %s "$work/playlist-$n.m3u") bytes), once: read --json ${big_s[$n json]} s," \
    "$(jek_mb "${big_kb[$n json]}") MB; convert ${big_s[$n convert]} s, $(jek_mb "${big_kb[$n convert]}") MB"
done

echo
echo "=== targets"
missed=0
# verdict MET TEXT
verdict() {
  if [ "$1" = 1 ]; then echo "met     $2"; else echo "MISSED  $2"; missed=1; fi
}
peak=$(jek_maximum "${json_kb[@]}" "${convert_kb[@]}")
for n in "${sizes[@]}"; do peak=$(jek_maximum "$peak" "${big_kb[$n json]}" "${big_kb[$n convert]}"); done
verdict $((peak <= peak_target_kb)) "read --json and convert peak at $(jek_mb "$peak") MB, at most 64 MB"
if [ $have_npm = 1 ]; then
  m=$(jek_median "${ratios[@]}")
  w=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
  verdict "$(awk -v r="$m" -v t=$median_target 'BEGIN { print (r >= t) }')" \
    "read --json of 1000000 entries ${m}x faster than the npm JSON job by the median of $rounds rounds, at least ${median_target}x"
  verdict "$(awk -v r="$w" -v t=$worst_target 'BEGIN { print (r >= t) }')" \
    "read --json of 1000000 entries ${w}x faster than the npm JSON job in its worst round, at least ${worst_target}x"
fi
exit $missed
