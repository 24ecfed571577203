#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# plhost over a collection under Wine: one `plhost convert --into` run for a
# generated collection against one `plhost convert IN OUT` run a playlist,
# and `plhost read --json` of the collection against the npm parser's JSON
# job a playlist (bench/npm_json_job.mjs, when node and npm are there), in
# interleaved rounds; the medians and their ratios side by side, with the
# peak resident memory of a process of each job and of each worker.
#
#   bench/plhost-collection.sh          200 playlists of 10 to 3,000 entries
#   bench/plhost-collection.sh --full   1,000 playlists of 10 to 5,000 entries
#
# COUNT playlists (default 200, 1000 with --full) of 10 to MAX entries
# (default 3000, 5000 with --full; sizes spread evenly by a fixed
# pseudo-random sequence, so every run makes the same collection) in folders
# nested one to three deep; ROUNDS interleaved rounds (default 5, 3 with
# --full: a round of the full collection takes minutes, most of them the
# runs a file); JOBS workers (default: plhost's own choice, the processors);
# BENCH_DIR the collection, the stripped programs and the outputs (default
# build/plhost-collection-bench). Interleaving puts the machine's changing
# load on every job alike. The peak memory of the workers is sampled from
# /proc (VmHWM, the peak resident set of each process whose command line
# holds --worker and this plhost.exe), every 0.1 s while the collection
# runs (a worker that lives less than that may go unseen); that of a run a
# file and of node is GNU time's maximum resident set size of each process
# (time's own start adds about a millisecond to each of those runs).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/npm-peer.sh
. scripts/bench-common.sh

full=0
case ${1:-} in
  --full) full=1 ;;
  "") ;;
  *) echo "usage: bench/plhost-collection.sh [--full]" >&2; exit 2 ;;
esac
count=${COUNT:-$((full ? 1000 : 200))}
max=${MAX:-$((full ? 5000 : 3000))}
rounds=${ROUNDS:-$((full ? 3 : 5))}
work=${BENCH_DIR:-build/plhost-collection-bench}
jobs=()
[ -n "${JOBS:-}" ] && jobs=(--jobs "$JOBS")

jek_bench_plhost "$work"

# The collection, made once: playlist i in folder a(i%8), a(i%8)/b(i%5)
# or a(i%8)/b(i%5)/c(i%3) by i%3, shaped
# like the plhost benchmark's playlists (three of four entries with an
# #EXTINF: line).
library=$work/library-$count-$max
if [ ! -d "$library" ]; then
  rm -rf "$library.part"
  awk -v count="$count" -v max="$max" -v root="$library.part" 'BEGIN {
    seed = 12345
    for (p = 0; p < count; p++) {
      seed = (seed * 1103515245 + 12345) % 2147483648
      n = 10 + seed % (max - 9)
      dir = root "/a" (p % 8)
      if (p % 3 > 0) dir = dir "/b" (p % 5)
      if (p % 3 > 1) dir = dir "/c" (p % 3)
      system("mkdir -p \"" dir "\"")
      file = dir "/list" p ".m3u"
      printf "#EXTM3U\r\n" > file
      for (i = 0; i < n; i++) {
        if (i % 4 != 0) printf "#EXTINF:%d,Artist %d - Track %06d\r\n", 100 + i % 400, i % 977, i > file
        printf "C:\\Music\\Artist %d\\Album %d\\%02d Track %06d.mp3\r\n", i % 977, i % 61, i % 20, i > file
      }
      close(file)
    }
  }'
  mv "$library.part" "$library"
fi
mapfile -t playlists < <(cd "$library" && find . -name '*.m3u' | sort)
entries=$(find "$library" -name '*.m3u' -exec cat {} + | grep -c -v '^#')

have_npm=0
jek_npm_peer_install build/native-release/npm-compare && have_npm=1

# elapsed COMMAND...: runs COMMAND and prints its elapsed seconds.
elapsed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/stderr.txt" || [ $? = 1 ] ||
    { echo "failed: $* ($(tail -3 "$work/stderr.txt"))" >&2; exit 2; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
# timed KB_FILE COMMAND...: runs COMMAND, its peak resident memory in KB
# added as a line to KB_FILE.
timed() {
  local kb_file=$1
  shift
  /usr/bin/time -f %M -a -o "$kb_file" "$@"
}
one_run_a_file() {
  local p
  rm -rf "$work/out-each"
  : >"$work/each-kb.txt"
  for p in "${playlists[@]}"; do
    mkdir -p "$work/out-each/$(dirname "$p")"
    timed "$work/each-kb.txt" "${plhost[@]}" convert "$library/$p" "$work/out-each/$p" 2>/dev/null
  done
}
npm_a_file() {
  local p
  : >"$work/npm-kb.txt"
  for p in "${playlists[@]}"; do
    timed "$work/npm-kb.txt" node bench/npm_json_job.mjs build/native-release/npm-compare "$library/$p" >/dev/null
  done
}
# The workers of this benchmark's plhost, among those of any other plhost
# on the machine: their command line starts with its Windows path.
worker_program=$(realpath "$work/bin/plhost.exe" | sed 's|^|Z:|; s|/|\\|g')
# Samples VmHWM of the workers into $work/hwm.txt until the file $work/stop.
sample_workers() {
  : >"$work/hwm.txt"
  local cmdline
  while [ ! -e "$work/stop" ]; do
    for cmdline in $(grep -las -e '--worker' /proc/[0-9]*/cmdline | xargs -r grep -laF -- "$worker_program" 2>/dev/null); do
      awk -v pid="${cmdline%/cmdline}" '/^VmHWM:/ { print pid, $2 }' \
        "${cmdline%/cmdline}/status" 2>/dev/null >>"$work/hwm.txt" || true
    done
    sleep 0.1
  done
}
collection() {
  rm -rf "$work/out-collection" "$work/stop"
  sample_workers &
  local sampler=$!
  "${plhost[@]}" "${jobs[@]}" convert --into "$work/out-collection" "$library"
  local status=$?
  : >"$work/stop"
  wait $sampler
  return $status
}
# The peak of each worker seen in $work/hwm.txt, in KB, one a line.
worker_peaks() { awk '{ if ($2 > m[$1]) m[$1] = $2 } END { for (p in m) print m[p] }' "$work/hwm.txt"; }

echo "=== $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores (load $(cut -d' ' -f1-3 /proc/loadavg)), $(wine --version), node $(node --version 2>/dev/null || echo -)"
echo "=== $count playlists of 10 to $max entries ($entries entries, $(du -sh "$library" | cut -f1)), $rounds interleaved rounds, ${JOBS:-$(nproc)} workers, seconds"
declare -a coll_s each_s json_s npm_s worker_kb each_kb npm_kb
printf '%-6s %12s %14s %14s %14s %24s\n' round collection "a run a file" "read --json" "npm a file" "workers: peak MB each"
for round in $(seq "$rounds"); do
  c=$(elapsed collection)
  mapfile -t peaks < <(worker_peaks | sort -g)
  worker_kb+=("${peaks[@]}")
  e=$(elapsed one_run_a_file)
  each_kb+=("$(jek_maximum $(cat "$work/each-kb.txt"))")
  diff -r -q "$work/out-collection" "$work/out-each" >/dev/null ||
    { echo "the collection's OUT files differ from those of a run a file" >&2; exit 2; }
  j=$(elapsed "${plhost[@]}" "${jobs[@]}" read --json "$library")
  n=-
  if [ $have_npm = 1 ]; then
    n=$(elapsed npm_a_file)
    npm_s+=("$n") npm_kb+=("$(jek_maximum $(cat "$work/npm-kb.txt"))")
  fi
  coll_s+=("$c") each_s+=("$e") json_s+=("$j")
  printf '%-6s %12s %14s %14s %14s %24s\n' "$round" "$c" "$e" "$j" "$n" \
    "${#peaks[@]}: $(jek_mb "${peaks[0]}") to $(jek_mb "${peaks[-1]}")"
done
echo
mc=$(jek_median "${coll_s[@]}") me=$(jek_median "${each_s[@]}") mj=$(jek_median "${json_s[@]}")
printf '%-32s %14s %22s %26s\n' job "median seconds" "ratio" "peak MB of a process"
printf '%-32s %14s %22s %26s\n' "convert --into (collection)" "$mc" "1.0" \
  "$(jek_mb "$(jek_maximum "${worker_kb[@]}")") (a worker)"
printf '%-32s %14s %22s %26s\n' "convert, one run a file" "$me" \
  "$(jek_ratio "$me" "$mc")x the collection" "$(jek_mb "$(jek_maximum "${each_kb[@]}")")"
printf '%-32s %14s %22s %26s\n' "read --json (collection)" "$mj" "1.0" ""
if [ $have_npm = 1 ]; then
  mn=$(jek_median "${npm_s[@]}")
  printf '%-32s %14s %22s %26s\n' "npm JSON job, one node a file" "$mn" \
    "$(jek_ratio "$mn" "$mj")x read --json" "$(jek_mb "$(jek_maximum "${npm_kb[@]}")")"
fi
echo "workers' peaks over the rounds: $(printf '%s\n' "${worker_kb[@]}" | wc -l) samples," \
  "$(jek_mb "$(printf '%s\n' "${worker_kb[@]}" | sort -g | head -1)") to $(jek_mb "$(jek_maximum "${worker_kb[@]}")") MB," \
  "median $(jek_mb "$(jek_median "${worker_kb[@]}")") MB"
