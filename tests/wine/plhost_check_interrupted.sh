#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# plhost_check_interrupted.sh: Ctrl-C (SIGINT, which Wine turns into the
# console's Ctrl-C event) while plhost check runs a check. The gate plug-in
# (plhost_gate.sh) holds that check's process at its first JEK_PL_In, so
# the event comes while the check runs, however fast the machine; nothing
# releases the gate but the end of its process. plhost must end the check's
# processes, print the line of the check that did not finish and the
# summary, exit 130, and leave nothing holding its output: its standard
# output is a pipe whose reader ends only when no process holds it. The
# environment gives EMULATOR (the Wine runner and its prefix, joined with
# '|'), PLHOST (plhost.exe), GATE (the gate plug-in) and SCRATCH (a folder
# of the case's own). Exits non-zero, saying why, when plhost did something
# else.
set -uo pipefail
. "$(dirname "$0")/plhost_case_setup.sh"
. "$(dirname "$0")/plhost_gate.sh"

mkfifo out.pipe || exit 2
cat out.pipe >out.txt &
reader=$!
gated_plhost gate In 1 check --time-limit 3600 golden-reading >out.pipe 2>err.txt
pid=$!
gate_reached gate $pid "SIGINT during check" && kill -s INT $pid
wait $pid
status=$?
[ "$status" = 130 ] || fail "exit status $status, expected 130"
# The reader ends once the last holder of the pipe has; ten minutes only
# keep a held pipe from hanging the case.
for ((i = 0; i < 12000; i++)); do
  running $reader || break
  sleep 0.05
done
if running $reader; then
  fail "a process still holds plhost's output after it ended"
  kill $reader
fi
wait $reader
grep -Eq '^interrupted: golden-reading did not finish$' out.txt ||
  fail "no line for the check that did not finish: $(cat out.txt)"
grep -Eq '^0 of 1 checks passed on .+ in [0-9.]+ s [(]plhost [0-9.]+, Windows [0-9.]+[^)]*[)]$' out.txt ||
  fail "no summary line: $(cat out.txt)"
[ "$(wc -l <out.txt)" = 2 ] || fail "more than those two lines: $(cat out.txt)"
grep -Eq '^plhost: interrupted$' err.txt || fail "standard error: $(cat err.txt)"
[ "$failures" = 0 ]
