#!/usr/bin/env bash
# Builds the libFuzzer targets (preset native-fuzz) and runs each one on the
# seed playlists of tests/fuzz/corpus and on what earlier runs have found.
#
#   scripts/fuzz.sh --short            15 s per fuzzer, a minute in all (the test command's run)
#   scripts/fuzz.sh --long [SECONDS]   SECONDS per fuzzer, 600 when not given
#
# Prints the executions of each fuzzer and exits non-zero on any finding; the
# input that caused it is kept in <build>/fuzz-findings/ and can be replayed
# with <build>/tests/fuzz/<fuzzer> <file>. JEK_FUZZ_BUILD_DIR picks another
# build directory than the preset's.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 --short | --long [SECONDS]" >&2; exit 2; }
case "${1:-}" in
  --short) seconds=15 ;;
  --long) seconds=${2:-600} ;;
  *) usage ;;
esac
[[ "$seconds" =~ ^[0-9]+$ ]] || usage

build=${JEK_FUZZ_BUILD_DIR:-build/native-fuzz}
fuzzers=(playlist_fuzzer host_string_fuzzer parse_integer_fuzzer file_name_fuzzer)
declare -A dictionary=(
  [playlist_fuzzer]=tests/fuzz/playlist.dict
  [host_string_fuzzer]=tests/fuzz/playlist.dict
  [parse_integer_fuzzer]=tests/fuzz/integer.dict
  [file_name_fuzzer]=tests/fuzz/playlist.dict
)

# The fuzz build needs no test suites of its own.
cmake --preset native-fuzz -B "$build" -DJEK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${fuzzers[@]}" >/dev/null

work="$build/fuzz-work"
findings="$build/fuzz-findings"
mkdir -p "$work" "$findings"

total=0
failed=0
for fuzzer in "${fuzzers[@]}"; do
  corpus="$work/$fuzzer"
  log="$work/$fuzzer.log"
  mkdir -p "$corpus"
  status=0
  "$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict="${dictionary[$fuzzer]}" -artifact_prefix="$findings/$fuzzer-" \
    "$corpus" tests/fuzz/corpus >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  runs=${runs:-0}
  total=$((total + runs))
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "$fuzzer: FINDING after $runs executions (exit $status); log: $log"
    grep -E 'RULE BROKEN|ERROR:|SUMMARY:|Test unit written' "$log" | head -n 8 || true
  else
    echo "$fuzzer: $runs executions in ${seconds}s, no findings"
  fi
done
echo "fuzzers: $total executions in all"
exit "$failed"
