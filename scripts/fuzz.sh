#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (preset native-fuzz), runs each one, then
# replays what they read through the real DLL under Wine and compares its
# reading with the native one (scripts/corpus-replay.sh).
#
#   scripts/fuzz.sh --short                    the test command's run, the same everywhere
#   scripts/fuzz.sh --long [SECONDS [SEED]]    SECONDS per fuzzer (600), SEED for each
#
# --short runs each fuzzer a fixed number of executions (short_runs below,
# about 15 s a fuzzer on this machine, a minute in all) from seed 1, on a
# fresh copy of the seed playlists of tests/fuzz/corpus alone
# (<build>/fuzz-short/, emptied first): the same inputs on every run and on
# every machine, however fast, and whatever earlier runs found. The replay
# then reads the seed playlists and what this run kept. libFuzzer's tables of
# compared values are off here (-use_cmp=0): the operands of compares include
# pointers, which address space randomisation moves from run to run.
#
# --long runs each fuzzer SECONDS, from SEED (0 or none: one libFuzzer draws
# from the clock, printed), with the compare tables, on the seed playlists
# and on <build>/fuzz-work/, which keeps what every long run found; the replay
# reads all of it. scripts/fresh-seeds.sh runs it round after round.
#
# Each fuzzer is built twice: in the build's own configuration (memchr and
# memcpy natively), and as the DLL ships, 32-bit with the plug-in's own byte
# search and copy a word at a time (the _words targets); the two builds of a
# fuzzer run side by side. Prints the executions of each fuzzer and exits
# non-zero on any finding, with the command that replays it; the input that
# caused it is kept in <build>/fuzz-findings/. JEK_FUZZ_BUILD_DIR picks
# another build directory than the preset's; JEK_JOBS the number of parallel
# builds (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 --short | --long [SECONDS [SEED]]" >&2
  exit 2
}
mode=${1:-}
case "$mode" in
  --short) [ "$#" -eq 1 ] || usage ;;
  --long)
    seconds=${2:-600}
    seed=${3:-0}
    [[ "$seconds" =~ ^[0-9]+$ && "$seed" =~ ^[0-9]+$ ]] || usage
    ;;
  *) usage ;;
esac

build=$(realpath -m "${JEK_FUZZ_BUILD_DIR:-build/native-fuzz}")
jobs=${JEK_JOBS:-$(nproc)}
fuzzers=(playlist_fuzzer host_string_fuzzer parse_integer_fuzzer file_name_fuzzer)
declare -A dictionary=(
  [playlist_fuzzer]=tests/fuzz/playlist.dict
  [host_string_fuzzer]=tests/fuzz/playlist.dict
  [parse_integer_fuzzer]=tests/fuzz/integer.dict
  [file_name_fuzzer]=tests/fuzz/playlist.dict
)
# The executions of each build in --short: what it did in 15 s on this
# machine (15 cores, two fuzzers at a time), rounded.
declare -A short_runs=(
  [playlist_fuzzer]=80000
  [playlist_fuzzer_words]=55000
  [host_string_fuzzer]=190000
  [host_string_fuzzer_words]=135000
  [parse_integer_fuzzer]=1800000
  [parse_integer_fuzzer_words]=1200000
  [file_name_fuzzer]=450000
  [file_name_fuzzer_words]=250000
)
targets=()
for fuzzer in "${fuzzers[@]}"; do targets+=("$fuzzer" "${fuzzer}_words"); done

# The fuzz build needs no test suites of its own.
cmake --preset native-fuzz -B "$build" -DJEK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null

findings="$build/fuzz-findings"
mkdir -p "$findings"
if [ "$mode" = --short ]; then
  work="$build/fuzz-short"
  rm -rf "$work"
else
  work="$build/fuzz-work"
fi
mkdir -p "$work"

# Sets `arguments` to those of one fuzzer build (`target`) with the
# dictionary of `fuzzer`; its corpus folder, which it adds to, comes first.
set_arguments() {
  local fuzzer=$1 target=$2
  arguments=(-timeout=10 -print_final_stats=1 -dict="${dictionary[$fuzzer]}"
    -artifact_prefix="$findings/$target-")
  if [ "$mode" = --short ]; then
    arguments+=(-seed=1 -runs="${short_runs[$target]}" -use_cmp=0 -reload=0 "$work/$target")
  else
    arguments+=(-seed="$seed" -max_total_time="$seconds" "$work/$target" tests/fuzz/corpus)
  fi
}

run_fuzzer() {
  local fuzzer=$1 target=$2
  mkdir -p "$work/$target"
  if [ "$mode" = --short ]; then cp tests/fuzz/corpus/* "$work/$target/"; fi
  set_arguments "$fuzzer" "$target"
  "$build/tests/fuzz/$target" "${arguments[@]}" >"$work/$target.log" 2>&1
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
    drawn=$(sed -n 's/^INFO: Seed: \([0-9]*\).*/\1/p' "$log" | head -n 1)
    reached=$(sed -n 's/.*DONE *\(cov: .* corp: [^ ]*\).*/\1/p' "$log" | tail -n 1)
    if [ "$status" -ne 0 ]; then
      failed=1
      echo "$target: FINDING after $runs executions (seed $drawn, exit $status); log: $log"
      grep -E 'RULE BROKEN|ERROR:|SUMMARY:|Test unit written' "$log" | head -n 8 || true
      input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
      if [ -n "$input" ]; then
        echo "  replay the input:  $build/tests/fuzz/$target $input"
      fi
      if [ "$mode" = --short ]; then
        echo "  replay the run:    scripts/fuzz.sh --short (the same executions every time)"
      else
        set_arguments "$fuzzer" "$target"
        echo "  run again:         (cd $PWD && $build/tests/fuzz/$target ${arguments[*]/#-seed=*/-seed=$drawn})"
      fi
    elif [ "$mode" = --short ]; then
      echo "$target: $runs executions from seed 1, $reached, no findings"
    else
      echo "$target: $runs executions in ${seconds}s from seed $drawn, $reached, no findings"
    fi
  done
done
echo "fuzzers: $total executions in all"
[ "$failed" -eq 0 ] || exit 1

# Through the DLL and natively: in --short the seed playlists and what this
# run kept (the work folders hold both), in --long everything kept so far.
if [ "$mode" = --short ]; then
  scripts/corpus-replay.sh "$work"/*/
else
  JEK_FUZZ_BUILD_DIR="$build" scripts/corpus-replay.sh
fi
