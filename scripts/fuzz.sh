#!/usr/bin/env bash
# Builds the libFuzzer targets (preset native-fuzz) and runs each one on the
# seed playlists of tests/fuzz/corpus and on what earlier runs have found;
# then replays those corpora through the real DLL under Wine and compares its
# reading with the native one (scripts/corpus-replay.sh).
#
#   scripts/fuzz.sh --short            15 s per fuzzer, a minute in all (the test command's run)
#   scripts/fuzz.sh --long [SECONDS]   SECONDS per fuzzer, 600 when not given
#
# Each fuzzer is built twice: in the build's own configuration (memchr and
# memcpy natively), and as the DLL ships, 32-bit with the plug-in's own byte
# search and copy a word at a time (the _words targets); the two builds of a
# fuzzer run side by side. Prints the executions of each fuzzer and exits
# non-zero on any finding; the input that caused it is kept in
# <build>/fuzz-findings/ and can be replayed with <build>/tests/fuzz/<fuzzer>
# <file>. JEK_FUZZ_BUILD_DIR picks another build directory than the preset's;
# JEK_JOBS the number of parallel builds (default: every core).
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
jobs=${JEK_JOBS:-$(nproc)}
fuzzers=(playlist_fuzzer host_string_fuzzer parse_integer_fuzzer file_name_fuzzer)
declare -A dictionary=(
  [playlist_fuzzer]=tests/fuzz/playlist.dict
  [host_string_fuzzer]=tests/fuzz/playlist.dict
  [parse_integer_fuzzer]=tests/fuzz/integer.dict
  [file_name_fuzzer]=tests/fuzz/playlist.dict
)
targets=()
for fuzzer in "${fuzzers[@]}"; do targets+=("$fuzzer" "${fuzzer}_words"); done

# The fuzz build needs no test suites of its own.
cmake --preset native-fuzz -B "$build" -DJEK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null

work="$build/fuzz-work"
findings="$build/fuzz-findings"
mkdir -p "$work" "$findings"

# Runs one fuzzer build (`target`) with the dictionary of `fuzzer`.
run_fuzzer() {
  local fuzzer=$1 target=$2
  mkdir -p "$work/$target"
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict="${dictionary[$fuzzer]}" -artifact_prefix="$findings/$target-" \
    "$work/$target" tests/fuzz/corpus >"$work/$target.log" 2>&1
}

total=0
failed=0
for fuzzer in "${fuzzers[@]}"; do
  pids=()
  for target in "$fuzzer" "${fuzzer}_words"; do
    run_fuzzer "$fuzzer" "$target" &
    pids+=($!)
  done
  index=0
  for target in "$fuzzer" "${fuzzer}_words"; do
    status=0
    wait "${pids[$index]}" || status=$?
    index=$((index + 1))
    log="$work/$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
    runs=${runs:-0}
    total=$((total + runs))
    if [ "$status" -ne 0 ]; then
      failed=1
      echo "$target: FINDING after $runs executions (exit $status); log: $log"
      grep -E 'RULE BROKEN|ERROR:|SUMMARY:|Test unit written' "$log" | head -n 8 || true
    else
      echo "$target: $runs executions in ${seconds}s, no findings"
    fi
  done
done
echo "fuzzers: $total executions in all"
[ "$failed" -eq 0 ] || exit 1

# The seeds and everything the fuzzers kept, through the DLL and natively.
JEK_FUZZ_BUILD_DIR="$build" scripts/corpus-replay.sh
