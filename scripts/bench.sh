#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the optimised native preset and runs the benchmarks: the reader and
# the writer beside their floors, then the ratios and the growth from one size
# to the next, all from the same run.
#
#   scripts/bench.sh               everything, 10M writer entries included
#   scripts/bench.sh --quick       without the 10M writer case (much less memory)
#   scripts/bench.sh --cold_heap   fresh pages for every large block (see bench/bench_main.cpp)
#
# Further arguments go to the benchmark binary (for instance
# --benchmark_filter=reader or --benchmark_format=json). BUILD_DIR chooses the
# build tree (default build/native-release).
#
# Then, when node and npm are on the PATH, the npm parser m3u-parser-generator
# (the version in scripts/npm-peer.sh, installed from the npm registry into the build tree,
# never into the sources) reads the same 1M-entry playlist file, and its time
# is set beside a run of reader/plugin on those entries made just before it.
# Without node or npm that comparison is skipped with a message.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/native-release}
filter=.
args=()
for arg in "$@"; do
  case "$arg" in
    --quick) filter='reader|writer/.*/entries:(100000|1000000)/' ;;
    *) args+=("$arg") ;;
  esac
done

# The tests are not needed here, and building them would only take longer.
cmake --preset native-release -B "$build" -DJEK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 --target jek_bench jek_make_playlist
echo "=== $(date -u +%Y-%m-%d) on $(nproc) cores"
# The fastest of three repetitions counts in the ratios; the console also
# shows each repetition.
"$build/bench/jek_bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=false "${args[@]}"

. scripts/npm-peer.sh
npm_entries=1000000
echo
echo "=== $JEK_NPM_PEER on the same $npm_entries-entry playlist"
npm_dir=$build/npm-compare
jek_npm_peer_install "$npm_dir" || exit 0
playlist=$npm_dir/playlist-$npm_entries.m3u
"$build/bench/jek_make_playlist" "$npm_entries" "$playlist" >/dev/null
"$build/bench/jek_bench" --benchmark_filter="reader/plugin/entries:$npm_entries/" \
  --benchmark_repetitions=3 --benchmark_out="$npm_dir/reader.json" \
  --benchmark_out_format=json >/dev/null 2>&1
node bench/npm_parser_compare.mjs "$npm_dir" "$playlist" "$npm_dir/reader.json"
