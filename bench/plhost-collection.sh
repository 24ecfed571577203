#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# plhost over a collection under Wine: one `plhost convert --into` run for a
# generated collection against one `plhost convert IN OUT` run a playlist,
# and `plhost read --json` of the collection against the npm parser's JSON
# job a playlist (bench/npm_json_job.mjs, when node and npm are there), in
# interleaved rounds; the medians and their ratios side by side, and the
# peak resident memory of each worker process.
#
#   bench/plhost-collection.sh
#
# COUNT playlists (default 200) of 10 to MAX entries (default 3000, sizes
# spread evenly by a fixed pseudo-random sequence, so every run makes the
# same collection) in nested folders; ROUNDS interleaved rounds (default 5);
# JOBS workers (default: plhost's own choice, the processors); BENCH_DIR the
# collection, the stripped programs and the outputs (default
# build/plhost-collection-bench). Interleaving puts the machine's changing
# load on every job alike. The peak memory of the workers is sampled from
# /proc (VmHWM, the peak resident set of each process whose command line
# holds --worker), every 0.1 s while the collection runs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/npm-peer.sh

count=${COUNT:-200}
max=${MAX:-3000}
rounds=${ROUNDS:-5}
work=${BENCH_DIR:-build/plhost-collection-bench}
jobs=()
[ -n "${JOBS:-}" ] && jobs=(--jobs "$JOBS")

cmake --preset win32 >/dev/null
cmake --build build/win32 -j 4 --target plhost plhost_plugin >/dev/null
mkdir -p "$work/bin"
objcopy=i686-w64-mingw32-objcopy
"$objcopy" --strip-all build/win32/tools/plhost/plhost.exe "$work/bin/plhost.exe"
"$objcopy" --strip-all build/win32/tools/plhost/JEK_PL_M3U.dll "$work/bin/JEK_PL_M3U.dll"
wine_run=(scripts/wine-run.sh "$PWD/build/win32/wineprefix")
plhost=("${wine_run[@]}" "$work/bin/plhost.exe")
# The server and the prefix first, so that no measured run starts them.
"${plhost[@]}" --version >/dev/null

# The collection, made once: playlist i in folder a(i%8)/b(i%5), shaped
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
      dir = root "/a" (p % 8) "/b" (p % 5)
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
entries=$(cat "$library"/a*/b*/*.m3u | grep -c -v '^#')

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
one_run_a_file() {
  local p
  rm -rf "$work/out-each"
  for p in "${playlists[@]}"; do
    mkdir -p "$work/out-each/$(dirname "$p")"
    "${plhost[@]}" convert "$library/$p" "$work/out-each/$p" 2>/dev/null
  done
}
npm_a_file() {
  local p
  for p in "${playlists[@]}"; do
    node bench/npm_json_job.mjs build/native-release/npm-compare "$library/$p" >/dev/null
  done
}
# Samples VmHWM of the workers into $work/hwm.txt until the file $work/stop.
sample_workers() {
  : >"$work/hwm.txt"
  local cmdline
  while [ ! -e "$work/stop" ]; do
    for cmdline in $(grep -las -e '--worker' /proc/[0-9]*/cmdline); do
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
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

echo "=== $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores (load $(cut -d' ' -f1-3 /proc/loadavg)), $(wine --version)"
echo "=== $count playlists of 10 to $max entries ($entries entries), $rounds interleaved rounds, seconds"
declare -a coll_s each_s json_s npm_s hwm_kb
printf '%-6s %12s %14s %14s %14s\n' round collection "a run a file" "read --json" "npm a file"
for round in $(seq "$rounds"); do
  c=$(elapsed collection)
  hwm_kb+=("$(awk '{ if ($2 > m) m = $2 } END { print m + 0 }' "$work/hwm.txt")")
  workers_seen=$(awk '{ print $1 }' "$work/hwm.txt" | sort -u | wc -l)
  e=$(elapsed one_run_a_file)
  diff -r -q "$work/out-collection" "$work/out-each" >/dev/null ||
    { echo "the collection's OUT files differ from those of a run a file" >&2; exit 2; }
  j=$(elapsed "${plhost[@]}" "${jobs[@]}" read --json "$library")
  n=-
  [ $have_npm = 1 ] && n=$(elapsed npm_a_file) && npm_s+=("$n")
  coll_s+=("$c") each_s+=("$e") json_s+=("$j")
  printf '%-6s %12s %14s %14s %14s\n' "$round" "$c" "$e" "$j" "$n"
done
echo
mc=$(median "${coll_s[@]}") me=$(median "${each_s[@]}") mj=$(median "${json_s[@]}")
printf '%-34s %10s\n' "median, convert --into (collection)" "$mc"
printf '%-34s %10s   %sx the collection\n' "median, convert a run a file" "$me" \
  "$(awk -v a="$me" -v b="$mc" 'BEGIN { printf "%.1f", a / b }')"
printf '%-34s %10s\n' "median, read --json (collection)" "$mj"
if [ $have_npm = 1 ]; then
  mn=$(median "${npm_s[@]}")
  printf '%-34s %10s   %sx read --json of the collection\n' "median, npm JSON job a file" "$mn" \
    "$(awk -v a="$mn" -v b="$mj" 'BEGIN { printf "%.1f", a / b }')"
fi
printf '%-34s %10s MB (largest of the %s workers seen in the last round, of any round)\n' \
  "peak resident memory of a worker" \
  "$(awk -v kb="$(printf '%s\n' "${hwm_kb[@]}" | sort -g | tail -1)" 'BEGIN { printf "%.1f", kb / 1024 }')" \
  "$workers_seen"
