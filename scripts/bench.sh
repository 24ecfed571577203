#!/usr/bin/env bash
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
cmake --build "$build" -j "$(nproc)" --target jek_bench
echo "=== $(date -u +%Y-%m-%d) on $(nproc) cores"
# The fastest of three repetitions counts in the ratios; the console also
# shows each repetition.
"$build/bench/jek_bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=false "${args[@]}"
