#!/usr/bin/env bash
# plhost end to end under Wine, beside the npm parser's end-to-end JSON job:
# the time and the peak resident memory of `plhost read --json` and
# `plhost convert` on generated playlists of 1M, 4M and 12M entries (about
# 80 MB, 330 MB and 1 GB), and of the npm job on the 1M one, in the same run.
#
#   scripts/bench-plhost.sh            1M, 4M and 12M entries
#   scripts/bench-plhost.sh --quick    1M and 4M only
#
# The playlists are those of jek_make_playlist (the reader benchmark's,
# three entries in four with an #EXTINF: line). The peak resident memory is
# that of the Wine process running plhost.exe (GNU time's maximum resident
# set size; the wineserver, started before, is not counted). Times are the
# fastest of REPEAT runs (default 3) for 1M entries, one run for the larger
# ones. Ends with the targets, each met or missed, and exits 1 when one is
# missed. BENCH_DIR holds the playlists and outputs (default
# build/plhost-bench, about 4.5 GB at the peak with 12M entries).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/npm-peer.sh

sizes=(1000000 4000000 12000000)
[ "${1:-}" = --quick ] && sizes=(1000000 4000000)
repeat=${REPEAT:-3}
work=${BENCH_DIR:-build/plhost-bench}
peak_target_kb=$((64 * 1024))
speed_target=3

cmake --preset win32 >/dev/null
cmake --build build/win32 -j 4 --target plhost plhost_plugin >/dev/null
cmake --preset native-release -B build/native-release -DJEK_BUILD_TESTS=OFF >/dev/null
cmake --build build/native-release -j 4 --target jek_make_playlist >/dev/null
mkdir -p "$work"
plhost=(scripts/wine-run.sh "$PWD/build/win32/wineprefix" build/win32/tools/plhost/plhost.exe)
# The server and the prefix first, so that no measured run starts them.
"${plhost[@]}" --version >/dev/null

# run OUT_FILE COMMAND...: runs COMMAND with standard output in OUT_FILE and
# prints "SECONDS KB" (elapsed time, peak resident memory).
run() {
  local out=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$out" 2>"$work/stderr.txt" ||
    { echo "failed: $* ($(cat "$work/stderr.txt"))" >&2; exit 2; }
  cat "$work/time.txt"
}
# fastest N COMMAND...: the fastest of N runs, with the peak of all of them.
fastest() {
  local n=$1 out=$2 best="" peak=0
  shift 2
  for _ in $(seq "$n"); do
    read -r seconds kb < <(run "$out" "$@")
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$best $peak"
}

echo "=== $(date -u +%Y-%m-%d) on $(nproc) cores, $(wine --version), node $(node --version 2>/dev/null || echo -)"
printf '%-10s %-16s %9s %9s %11s\n' entries job seconds "peak MB" "ns/entry"
missed=0
declare -A seconds_of peak_of
for n in "${sizes[@]}"; do
  playlist=$work/playlist-$n.m3u
  [ -f "$playlist" ] || build/native-release/bench/jek_make_playlist "$n" "$playlist" >/dev/null
  times=1
  [ "$n" = 1000000 ] && times=$repeat
  for job in "read --json" convert; do
    if [ "$job" = convert ]; then
      read -r s kb < <(fastest "$times" /dev/null "${plhost[@]}" convert "$playlist" "$work/out.m3u")
      got=$(grep -c -v '^#' "$work/out.m3u")
      rm -f "$work/out.m3u"
    else
      read -r s kb < <(fastest "$times" "$work/out.json" "${plhost[@]}" read --json "$playlist")
      got=$(grep -c '"line": ' "$work/out.json")
      rm -f "$work/out.json"
    fi
    [ "$got" = "$n" ] || { echo "plhost $job gave $got entries, not $n" >&2; exit 2; }
    seconds_of[$n $job]=$s
    peak_of[$n $job]=$kb
    printf '%-10s %-16s %9.2f %9.1f %11.0f\n' "$n" "plhost $job" "$s" "$(echo "$kb / 1024" | bc -l)" \
      "$(echo "$s * 1000000000 / $n" | bc -l)"
  done
done

echo
echo "=== $JEK_NPM_PEER, its end-to-end JSON job (bench/npm_json_job.mjs) on 1000000 entries"
npm_seconds=""
if jek_npm_peer_install build/native-release/npm-compare; then
  read -r npm_seconds npm_kb < <(fastest "$repeat" "$work/npm.json" node bench/npm_json_job.mjs \
    build/native-release/npm-compare "$work/playlist-1000000.m3u")
  got=$(grep -c '"path": ' "$work/npm.json")
  rm -f "$work/npm.json"
  [ "$got" = 1000000 ] || { echo "the npm job gave $got entries, not 1000000" >&2; exit 2; }
  printf '%-10s %-16s %9.2f %9.1f %11.0f\n' 1000000 "npm JSON job" "$npm_seconds" \
    "$(echo "$npm_kb / 1024" | bc -l)" "$(echo "$npm_seconds * 1000" | bc -l)"
fi

echo
echo "=== targets"
# verdict MET TEXT
verdict() {
  if [ "$1" = 1 ]; then echo "met     $2"; else echo "MISSED  $2"; missed=1; fi
}
for n in 1000000 4000000; do
  for job in "read --json" convert; do
    kb=${peak_of[$n $job]}
    verdict $((kb <= peak_target_kb)) "$n entries, plhost $job: peak $((kb / 1024)) MB, at most 64 MB"
  done
done
if [ -n "$npm_seconds" ]; then
  ratio=$(echo "$npm_seconds / ${seconds_of[1000000 read --json]}" | bc -l)
  verdict "$(echo "$ratio >= $speed_target" | bc)" \
    "1000000 entries, read --json $(printf '%.2f' "$ratio")x faster than the npm JSON job, at least 3x"
fi
if [ ${#sizes[@]} = 3 ]; then
  verdict 1 "12000000 entries ($(stat -c %s "$work/playlist-12000000.m3u") bytes) read and converted"
fi
exit $missed
