# SPDX-License-Identifier: MIT
# Sourced by plhost_files_test.sh: plhost held at a call of the plug-in by
# the gate plug-in (GATE, gate_plugin.cpp tells how), so that a case changes
# IN, presses Ctrl-C or kills plhost at a known point of the run, whatever
# the machine's speed. Uses emulator, PLHOST, GATE and fail.

# gated_plhost FOLDER EXPORT CALL ARGUMENT...: starts plhost --plugin GATE
# ARGUMENT... in the background, to be held at the CALL-th call of
# JEK_PL_EXPORT; FOLDER (made afresh, relative to the working folder) is
# where the gate tells and is told. Started directly, so that $! is the
# process that becomes Wine's; the call's redirections are plhost's. With
# JEK_GATE_DEAF=1 in the environment, Ctrl-C does not release the gate: the
# call held never returns (unless gate_release).
gated_plhost() {
  local folder=$1 export=$2 call=$3
  shift 3
  rm -rf "$folder" && mkdir -p "$folder" || exit 2
  JEK_GATE_DIR=$folder JEK_GATE_EXPORT=$export JEK_GATE_CALL=$call \
    "${emulator[@]}" "$PLHOST" --plugin "$GATE" "$@" &
}

# Whether process PID runs (a process that ended is a zombie until waited
# for).
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ]
}

# gate_reached FOLDER PID WHAT: waits until plhost, process PID, is held at
# its gate (FOLDER/reached). When it ends first, fails WHAT; so it does,
# and kills it, after ten minutes, which only keeps a broken gate from
# hanging the case: no verdict rests on how long plhost takes.
gate_reached() {
  local i
  for ((i = 0; i < 12000; i++)); do
    [ -e "$1/reached" ] && return 0
    running "$2" || break
    sleep 0.05
  done
  [ -e "$1/reached" ] && return 0
  fail "$3: plhost was never held at its gate"
  kill -s KILL "$2" 2>/dev/null
  return 1
}

# ended_by_itself PID WHAT: waits until plhost, process PID, ends by itself.
# When it still runs after five minutes, which only keeps a plhost that
# never ends from hanging the case (no verdict rests on how long it takes),
# fails WHAT and kills it.
ended_by_itself() {
  local i
  for ((i = 0; i < 6000; i++)); do
    running "$1" || return 0
    sleep 0.05
  done
  fail "$2: plhost did not end"
  kill -s KILL "$1" 2>/dev/null
  return 1
}

# gate_release FOLDER: lets the plhost held there go on.
gate_release() { : >"$1/go"; }
