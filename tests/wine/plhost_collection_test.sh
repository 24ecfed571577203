#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# plhost_collection_test.sh CASE: plhost over a collection, many playlists in
# one run (convert/adapt --into FOLDER IN..., read of several files or a
# folder), each run by a worker process of its own. The environment gives
# EMULATOR (the Wine runner and its prefix, joined with '|'), PLHOST
# (plhost.exe), GATE (the gate plug-in, plhost_gate.sh), SOURCE (the
# repository) and SCRATCH (a folder of the case's own). No verdict rests on
# how fast the workers run or on how many cores there are: every case that
# runs the collection does so with --jobs 1 and with --jobs 3 and expects
# the same, and the order of the messages is proven with one worker held at
# the gate while the others end. Exits non-zero, saying why, when plhost did
# something else.
set -uo pipefail
case_name=$1
. "$(dirname "$0")/plhost_case_setup.sh"
. "$SOURCE/tests/wine/plhost_gate.sh"

expect_no_file() { [ ! -e "$1" ] || fail "$2: $1 exists"; }
expect_line() { grep -qxF -- "$2" "$1" || fail "$3: no line '$2' in $1: $(cat "$1")"; }
expect_no_temporary() {
  local left
  left=$(find . -name '*.plhost-*.tmp')
  [ -z "$left" ] || fail "$1: temporary files left: $left"
}

# A playlist of N entries, each a path line the plug-in takes.
make_playlist() {
  awk -v n="$1" 'BEGIN {
    printf "#EXTM3U\r\n"
    for (i = 0; i < n; i++) printf "C:\\Music\\Track %06d.mp3\r\n", i
  }' >"$2"
}

# The small collection: playlists in nested folders, and a file no
# playlist of a folder is (a folder IN takes *.m3u; adapt also *.m3u8).
make_library() {
  rm -rf lib && mkdir -p lib/rock/live lib/jazz || exit 2
  cp "$lossless" lib/top.m3u
  cp "$lossless" lib/rock/a.m3u
  cp "$lossless" lib/rock/live/b.M3U
  cp "$lossless" lib/jazz/c.m3u
  cp "$adapted" lib/jazz/theirs.m3u8
  echo "not a playlist" >lib/notes.txt
}

# A gate plug-in of the case's own (with the plug-in beside it, which it
# passes the calls on to), so that the workers of this case are known by it.
own_gate() {
  mkdir -p own_gate || exit 2
  cp "$GATE" own_gate/gate_plugin.dll && cp "$(dirname "$GATE")/JEK_PL_M3U.dll" own_gate/ || exit 2
  GATE=$SCRATCH/own_gate/gate_plugin.dll
}
# expect_no_worker WHAT: no worker process of this case runs (under Wine a
# worker is a process whose command line holds --worker and the plug-in's
# path).
expect_no_worker() {
  local cmdline
  for cmdline in /proc/[0-9]*/cmdline; do
    if tr '\0' ' ' <"$cmdline" 2>/dev/null | grep -a -e '--worker' | grep -qaF "$GATE"; then
      fail "$1: a worker still runs: $(tr '\0' ' ' <"$cmdline")"
    fi
  done
}
# kill_workers: kills every worker process of this case (KILL: no chance to
# tidy up), as expect_no_worker knows them.
kill_workers() {
  local cmdline
  for cmdline in $(grep -las -e '--worker' /proc/[0-9]*/cmdline); do
    grep -qaF "$GATE" "$cmdline" && kill -s KILL "$(basename "$(dirname "$cmdline")")"
  done
}
# file_made FILE WHAT: waits until FILE exists (for five minutes at most,
# which only keeps a run that never makes it from hanging the case).
file_made() {
  local i
  for ((i = 0; i < 6000; i++)); do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: $1 was never made"
  return 1
}

# The messages of a run without the report at its end.
messages() { grep -v '^plhost: ' "$1"; }

case $case_name in
  mirror)
    # Names and folders kept, the extension the plug-in writes, each file
    # byte for byte what its own run writes; IN unchanged; the same output
    # whatever the number of workers.
    for jobs in 1 3; do
      make_library
      plhost convert --jobs $jobs --into "out$jobs" lib >"stdout$jobs.txt" 2>"convert$jobs.txt"
      expect_status 0 $? "convert --jobs $jobs"
      for pair in top.m3u=top.m3u rock/a.m3u=rock/a.m3u rock/live/b.M3U=rock/live/b.m3u \
        jazz/c.m3u=jazz/c.m3u; do
        expect_same "out$jobs/${pair#*=}" "$lossless" "convert --jobs $jobs: ${pair#*=}"
        expect_same "lib/${pair%=*}" "$lossless" "convert --jobs $jobs: IN ${pair%=*}"
      done
      expect_no_file "out$jobs/jazz/theirs.m3u" "convert takes no .m3u8 from a folder"
      expect_no_file "out$jobs/notes.m3u" "convert takes no .txt from a folder"
      [ ! -s "stdout$jobs.txt" ] || fail "convert --jobs $jobs wrote on standard output"
      expect_line "convert$jobs.txt" "plhost: 4 files: 4 done, 0 with lines lost, 0 refused; 20 entries, 0 lines that gave no entry or were left out" "convert --jobs $jobs"
      # adapt takes the .m3u8 too, into its .m3u.
      plhost adapt --jobs $jobs --into "adapted$jobs" lib/jazz 2>"adapt$jobs.txt"
      expect_status 0 $? "adapt --jobs $jobs"
      expect_same "adapted$jobs/theirs.m3u" "$adapted_expected" "adapt --jobs $jobs: theirs.m3u8"
      expect_same "adapted$jobs/c.m3u" "$lossless" "adapt --jobs $jobs: c.m3u"
      expect_same lib/jazz/theirs.m3u8 "$adapted" "adapt --jobs $jobs: IN"
      expect_no_temporary "--jobs $jobs"
    done
    sed 's/out1/outN/g' convert1.txt >c1 && sed 's/out3/outN/g' convert3.txt >c3
    expect_same c1 c3 "convert's messages with 1 and with 3 workers"
    sed 's/adapted1/adaptedN/g' adapt1.txt >a1 && sed 's/adapted3/adaptedN/g' adapt3.txt >a3
    expect_same a1 a3 "adapt's messages with 1 and with 3 workers"
    # Each message after its file, in the order of the command line.
    expect_line convert1.txt "[lib\\rock\\a.m3u] plhost: lib\\rock\\a.m3u: 5 lines taken as entries" "prefix"
    order=$(messages convert1.txt | sed 's/^\[\([^]]*\)\].*/\1/' | uniq | tr '\n' ' ')
    [ "$order" = 'lib\jazz\c.m3u lib\rock\a.m3u lib\rock\live\b.M3U lib\top.m3u ' ] ||
      fail "files in the order '$order'"
    # read of several files and of a folder: each file's entries after its
    # name; --json one document.
    make_library
    plhost read lib/top.m3u lib/rock >read.txt 2>read_err.txt
    expect_status 0 $? "read of a file and a folder"
    plhost read lib/top.m3u >one.table 2>/dev/null
    { echo "[lib/top.m3u]"; cat one.table; echo "[lib/rock\\a.m3u]"; cat one.table
      echo "[lib/rock\\live\\b.M3U]"; cat one.table; } >expected.txt
    expect_same read.txt expected.txt "read of a file and a folder"
    plhost read --json --jobs 3 lib/rock lib/top.m3u >read.json 2>/dev/null
    expect_status 0 $? "read --json"
    python3 - read.json <<'PY' || fail "read --json: $(cat read.json)"
import json, sys
doc = json.load(open(sys.argv[1]))
assert [p["playlist"] for p in doc["playlists"]] == ["lib/rock\\a.m3u", "lib/rock\\live\\b.M3U", "lib/top.m3u"], doc
assert all(len(p["entries"]) == 5 for p in doc["playlists"])
assert doc["report"]["files"] == 3 and doc["report"]["done"] == 3 and doc["report"]["entries"] == 15
PY
    ;;

  mixed)
    # A file with lines lost and a file refused among good ones: each file's
    # promise, the worst exit status, the report in words and in JSON.
    for jobs in 1 3; do
      rm -rf in "out$jobs" && mkdir in || exit 2
      cp "$lossless" in/good.m3u
      cp "$mixtape" in/lossy.m3u
      mkdir -p "out$jobs" && make_playlist 3 "out$jobs/kept.m3u" && cp "$mixtape" in/kept.m3u
      make_playlist 3 kept.before
      plhost convert --jobs $jobs --into "out$jobs" in/good.m3u in/lossy.m3u in/gone.m3u \
        in/kept.m3u 2>"mixed$jobs.txt"
      expect_status 2 $? "mixed --jobs $jobs"
      expect_same "out$jobs/good.m3u" "$lossless" "mixed: good.m3u"
      [ -s "out$jobs/lossy.m3u" ] || fail "mixed: the new lossy.m3u was not written"
      expect_same "out$jobs/kept.m3u" kept.before "mixed: an existing OUT kept without --force"
      expect_no_file "out$jobs/gone.m3u" "mixed: gone.m3u"
      expect_line "mixed$jobs.txt" "[in/gone.m3u] plhost: cannot open 'in/gone.m3u': File not found" "mixed"
      expect_line "mixed$jobs.txt" "plhost: 4 files: 1 done, 2 with lines lost, 1 refused; 15 entries, 2 lines that gave no entry or were left out" "mixed --jobs $jobs"
      expect_line "mixed$jobs.txt" "plhost: with lines lost: 'in/lossy.m3u', 'in/kept.m3u'" "mixed"
      expect_line "mixed$jobs.txt" "plhost: refused: 'in/gone.m3u'" "mixed"
      expect_no_temporary "mixed --jobs $jobs"
    done
    sed 's/out1/outN/g' mixed1.txt >m1 && sed 's/out3/outN/g' mixed3.txt >m3
    expect_same m1 m3 "mixed: the messages with 1 and with 3 workers"
    # --force replaces the kept OUT; --json gives the report as JSON.
    plhost convert --force --json --into out1 in/kept.m3u in/good.m3u >report.json 2>/dev/null
    expect_status 1 $? "--force --json"
    python3 - report.json <<'PY' || fail "--json report: $(cat report.json)"
import json, sys
r = json.load(open(sys.argv[1]))
assert (r["files"], r["done"], r["lines_lost_in"], r["refused"], r["status"]) == (2, 1, 1, 0, 1), r
assert [(f["in"], f["status"]) for f in r["results"]] == [("in/kept.m3u", 1), ("in/good.m3u", 0)], r
PY
    expect_same out1/kept.m3u "$lossless" "--force: kept.m3u replaced"
    # Two INs into one OUT: refused before anything is written.
    mkdir -p a b && cp "$lossless" a/x.m3u && cp "$lossless" b/x.m3u
    plhost convert --into same a/x.m3u b/x.m3u 2>same.txt
    expect_status 2 $? "two INs into one OUT"
    expect_line same.txt "plhost: 'a/x.m3u' and 'b/x.m3u' would both be written to 'same\\x.m3u'; give them in two runs" "two INs into one OUT"
    expect_no_file same "two INs into one OUT"
    # Names that Windows takes for one another though they differ beyond
    # ASCII's letters (its case folding, not ASCII's): refused the same way.
    mkdir -p folded && cp "$lossless" folded/Äb.m3u && cp "$lossless" folded/äb.m3u
    plhost convert --into same folded 2>folded.txt
    expect_status 2 $? "two names one beyond ASCII's case"
    expect_line folded.txt "plhost: 'folded\\Äb.m3u' and 'folded\\äb.m3u' would both be written to 'same\\äb.m3u'; give them in two runs" \
      "two names one beyond ASCII's case"
    expect_no_file same "two names one beyond ASCII's case"
    # --into the INs' own folder: the collection would rewrite its playlists
    # in place; refused, the playlist as it was.
    mkdir self && cp "$mixtape" self/m.m3u
    plhost convert --into self self 2>self.txt
    expect_status 2 $? "--into the INs' own folder"
    expect_line self.txt "plhost: 'self\\m.m3u' would be written over itself; a collection never rewrites its playlists: give --into another folder" \
      "--into the INs' own folder"
    cmp -s self/m.m3u "$mixtape" || fail "--into the INs' own folder: self/m.m3u changed"
    ;;

  folders)
    # The folders a collection is refused for, before anything is written,
    # each with the true reason: an OUT inside a folder IN (a later run over
    # the folder would take it for a playlist), and a folder below a folder
    # IN that is one it is in again (a link back up), which would be listed
    # without end. Each row: the command line after plhost, and the message.
    rm -rf lib && mkdir -p lib/rock lib/m3u8 || exit 2
    cp "$lossless" lib/top.m3u && cp "$lossless" lib/rock/a.m3u && cp "$adapted" lib/m3u8/t.m3u8
    while IFS='|' read -r arguments message; do
      { find lib -type d; find lib -type f -exec md5sum {} +; } | sort >before.txt
      # shellcheck disable=SC2086 # the row's words
      plhost $arguments 2>refused.txt
      expect_status 2 $? "$arguments"
      expect_line refused.txt "plhost: $message" "$arguments"
      { find lib -type d; find lib -type f -exec md5sum {} +; } | sort >after.txt
      expect_same after.txt before.txt "$arguments: the folders and files of lib"
    done <<'ROWS'
convert --into lib/out lib|'lib\rock\a.m3u' would be written to 'lib/out\rock\a.m3u', inside the folder 'lib' that the collection reads; a later run would take it for one of its playlists: give --into a folder outside 'lib'
adapt --into lib/m3u8/out/deeper lib/top.m3u lib/m3u8|'lib/top.m3u' would be written to 'lib/m3u8/out/deeper\top.m3u', inside the folder 'lib/m3u8' that the collection reads; a later run would take it for one of its playlists: give --into a folder outside 'lib/m3u8'
adapt --into lib/m3u8 lib/m3u8|'lib/m3u8\t.m3u8' would be written to 'lib/m3u8\t.m3u', inside the folder 'lib/m3u8' that the collection reads; a later run would take it for one of its playlists: give --into a folder outside 'lib/m3u8'
ROWS
    # A folder IN inside --into is sound: its OUTs go beside it, none into it.
    plhost convert --into lib lib/rock 2>outer.txt
    expect_status 0 $? "--into the folder around the IN"
    expect_same lib/a.m3u "$lossless" "--into the folder around the IN: a.m3u"
    expect_same lib/rock/a.m3u "$lossless" "--into the folder around the IN: IN"
    # Links back up, to the IN itself and to a folder between.
    rm -f lib/a.m3u
    for link in "lib/rock/loop=..=lib" "lib/rock/live/up=..=lib\\rock"; do
      IFS='=' read -r name target again <<<"$link"
      mkdir -p "$(dirname "$name")" && ln -s "$target" "$name" || exit 2
      plhost read lib >/dev/null 2>loop.txt
      expect_status 2 $? "read of a folder with $name"
      expect_line loop.txt "plhost: cannot list the folder 'lib': '${name//\//\\}' is '$again' again, a folder it is in (a link that leads back up): it would be listed without end" \
        "read of a folder with $name"
      rm -f "$name"
    done
    ;;

  ordered)
    # The messages come in the order of the command line whichever worker
    # ends first: the first file's worker is held at the gate while the
    # other worker runs the rest. With two workers, the other one is handed
    # d.m3u only once plhost has the results of b.m3u and c.m3u.
    rm -rf ordered out && mkdir ordered || exit 2
    make_playlist 3000 ordered/a.m3u
    for name in b c d; do cp "$lossless" ordered/$name.m3u; done
    own_gate
    gated_plhost gate In 2000 convert --jobs 2 --into out ordered 2>ordered.txt
    pid=$!
    if gate_reached gate $pid "ordered" && file_made out/d.m3u "ordered"; then
      [ ! -s ordered.txt ] || fail "ordered: messages before the first file's: $(cat ordered.txt)"
      gate_release gate
      ended_by_itself $pid "ordered"
      wait $pid
      expect_status 0 $? "ordered"
      order=$(messages ordered.txt | sed 's/^\[\([^]]*\)\].*/\1/' | uniq | tr '\n' ' ')
      [ "$order" = 'ordered\a.m3u ordered\b.m3u ordered\c.m3u ordered\d.m3u ' ] ||
        fail "ordered: files in the order '$order'"
      expect_no_worker "ordered"
    fi
    ;;

  interrupted)
    # Ctrl-C with a worker held at the gate (in a plug-in call that does not
    # come back: the gate is deaf): every worker ends, no temporary file is
    # left, exit status 130, and the report counts each file by what became
    # of its OUT: done when it was put in place, whether or not its worker's
    # report of it reached plhost before the Ctrl-C, and else not done. Each
    # row: workers, the held file (3000 entries; the others are the mixtape),
    # the files whose OUT is waited for before the Ctrl-C, the files not
    # done, and the report. With one worker, the held file (the largest,
    # begun first) comes after files never begun: its messages are told all
    # the same.
    own_gate
    while IFS=: read -r jobs held_name waited not_done report; do
      what="interrupted --jobs $jobs"
      rm -rf held out && mkdir held || exit 2
      for name in b c d; do cp "$lossless" held/$name.m3u; done
      make_playlist 3000 "held/$held_name.m3u"
      JEK_GATE_DEAF=1 gated_plhost gate In 2000 convert --jobs "$jobs" --into out held \
        </dev/null 2>interrupted.txt
      pid=$!
      gate_reached gate $pid "$what" || continue
      for name in $waited; do file_made "out/$name.m3u" "$what" || continue 2; done
      kill -s INT $pid
      ended_by_itself $pid "$what"
      wait $pid
      expect_status 130 $? "$what"
      expect_no_worker "$what"
      expect_no_temporary "$what"
      expect_no_file "out/$held_name.m3u" "$what"
      for name in $waited; do expect_same "out/$name.m3u" "$lossless" "$what: $name.m3u"; done
      expect_line interrupted.txt \
        "[held\\$held_name.m3u] plhost: interrupted; 'out\\$held_name.m3u' not written" "$what"
      expect_line interrupted.txt "plhost: interrupted; not done: $not_done" "$what"
      expect_line interrupted.txt "plhost: 4 files: $report, 0 lines that gave no entry or were left out" "$what"
    done <<'ROWS'
2:a:b c d:'held\a.m3u':3 done, 0 with lines lost, 0 refused, 1 not done; 15 entries
1:z::'held\b.m3u', 'held\c.m3u', 'held\d.m3u', 'held\z.m3u':0 done, 0 with lines lost, 0 refused, 4 not done; 0 entries
ROWS
    ;;

  killed)
    # A worker killed in the middle of a file: that file is refused (its OUT
    # as it was: none; the temporary file a killed run leaves is told by the
    # next run into the folder), another worker takes the files left, and
    # they are done.
    rm -rf killed out && mkdir killed || exit 2
    make_playlist 3000 killed/a.m3u
    for name in b c; do cp "$lossless" killed/$name.m3u; done
    own_gate
    gated_plhost gate In 2000 convert --jobs 1 --into out killed 2>killed.txt
    pid=$!
    if gate_reached gate $pid "killed"; then
      kill_workers
      ended_by_itself $pid "killed"
      wait $pid
      expect_status 2 $? "killed"
      expect_no_file out/a.m3u "killed"
      for name in b c; do expect_same out/$name.m3u "$lossless" "killed: $name.m3u"; done
      # Under Wine a process killed by a signal shows the exit status 0,
      # which a worker gives only after its report: no status is told.
      expect_line killed.txt "[killed\\a.m3u] plhost: its worker process ended before it was done, with no report of it and no exit status that tells why (killed, or ended by a fault)" "killed"
      grep -q "^\[killed\\\\b.m3u\] plhost: 'out\\\\[.]a[.]m3u[.]plhost-[0-9]*[.]tmp' looks left by a plhost run that was stopped" killed.txt ||
        fail "killed: the leftover is not told: $(cat killed.txt)"
      expect_line killed.txt "plhost: refused: 'killed\\a.m3u'" "killed"
      expect_line killed.txt "plhost: 3 files: 2 done, 0 with lines lost, 1 refused; 10 entries, 0 lines that gave no entry or were left out" "killed"
    fi
    ;;

  unstartable)
    # No worker can be started any more (plhost's own program file gone,
    # then the one worker killed at the gate): the file it ran is refused as
    # in "killed", and each file left is refused with the reason, in the
    # report with the rest; the run does not end without one.
    rm -rf kept out bin && mkdir kept bin || exit 2
    make_playlist 3000 kept/a.m3u
    for name in b c; do cp "$lossless" kept/$name.m3u; done
    cp "$PLHOST" bin/plhost.exe || exit 2
    own_gate
    PLHOST=$SCRATCH/bin/plhost.exe gated_plhost gate In 2000 convert --jobs 1 --into out kept \
      2>unstartable.txt
    pid=$!
    if gate_reached gate $pid "unstartable"; then
      rm bin/plhost.exe
      kill_workers
      ended_by_itself $pid "unstartable"
      wait $pid
      expect_status 2 $? "unstartable"
      for name in a b c; do expect_no_file out/$name.m3u "unstartable"; done
      for name in b c; do
        grep -Eqx "\[kept\\\\$name[.]m3u\] plhost: not run: cannot start a worker process: .+" \
          unstartable.txt || fail "unstartable: $name.m3u is not told: $(cat unstartable.txt)"
      done
      expect_line unstartable.txt "plhost: refused: 'kept\a.m3u', 'kept\b.m3u', 'kept\c.m3u'" "unstartable"
      expect_line unstartable.txt "plhost: 3 files: 0 done, 0 with lines lost, 3 refused; 0 entries, 0 lines that gave no entry or were left out" "unstartable"
    fi
    ;;

  json)
    # read --json of a collection is one JSON document whatever becomes of
    # its files: each file read whole is its element exactly as read --json
    # FILE prints it, with lines lost or without, and each other file an
    # element that says why, in plhost's words: one whose worker was killed
    # in the middle of its entries (held at the gate), one whose extension
    # the plug-in does not read, one that is not there.
    rm -rf docs && mkdir docs || exit 2
    make_playlist 3000 docs/big.m3u
    cp "$lossless" docs/good.m3u
    cp "$SOURCE/tests/wine/lossy/fraction.m3u" docs/lossy.m3u
    cp "$lossless" docs/notes.txt
    for name in good lossy; do plhost read --json docs/$name.m3u >$name.json 2>/dev/null; done
    own_gate
    gated_plhost gate In 2000 read --json --jobs 1 docs/good.m3u docs/big.m3u docs/lossy.m3u \
      docs/notes.txt docs/gone.m3u </dev/null >read.json 2>read_err.txt
    pid=$!
    if gate_reached gate $pid "json"; then
      kill_workers
      ended_by_itself $pid "json"
      wait $pid
      expect_status 2 $? "json"
      python3 - read.json good.json lossy.json <<'PY' || fail "json: $(cat read.json read_err.txt)"
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
doc = json.loads(text)
good, lossy = (open(name, encoding="utf-8").read() for name in sys.argv[2:4])
playlists = doc["playlists"]
assert [p["playlist"] for p in playlists] == [
    "docs/good.m3u", "docs/big.m3u", "docs/lossy.m3u", "docs/notes.txt", "docs/gone.m3u"], playlists
# Whole files: the bytes of their own run, lost lines or not.
assert playlists[0] == json.loads(good) and good in text, playlists[0]
assert playlists[2] == json.loads(lossy) and lossy in text, playlists[2]
assert "entries" not in playlists[1] and playlists[1]["status"] == 2, playlists[1]
assert playlists[1]["error"].startswith("its worker process ended before it was done"), playlists[1]
assert playlists[3]["status"] == 1, playlists[3]
assert playlists[3]["error"] == "'docs/notes.txt' has the extension '.txt'; the plug-in reads only *.M3U playlists", playlists[3]
assert playlists[4] == {"playlist": "docs/gone.m3u", "status": 2,
                        "error": "cannot open 'docs/gone.m3u': File not found"}, playlists[4]
assert [r["status"] for r in doc["report"]["results"]] == [0, 2, 1, 1, 2], doc["report"]
PY
    fi
    ;;

  links)
    # An OUT that a link leads to an IN, or into a folder IN, is refused
    # before anything is written, as the spelled ones in mixed and folders
    # are: a symbolic link as --into, a hard link where an OUT goes, a link
    # on the way (the folder around the case's folder, a folder below
    # --into, the folder IN itself given by a link, a link in the folder IN
    # that leads to --into, a folder of it spelled with \\?\ through a link
    # inside it). lib/a.m3u is the larger,
    # run first: written through intolink it would replace lib/rock/a.m3u
    # before that is read. Each row: the links made, the command line after
    # plhost, and the message (@REAL@: the case's folder as Windows names it
    # with every link followed).
    real=$(pwd -P)
    real="Z:${real//\//\\}"
    while IFS='|' read -r links arguments message; do
      arguments=${arguments//@REAL@/$real}
      rm -rf lib intolink same out selflink lnk ext && mkdir -p lib/rock lib/r || exit 2
      make_playlist 20 lib/a.m3u
      cp "$lossless" lib/rock/a.m3u && cp "$lossless" lib/r/x.m3u
      eval "$links" || exit 2
      { find lib -type d; find lib -type f -exec md5sum {} +; } | sort >before.txt
      # shellcheck disable=SC2086 # the row's words
      plhost $arguments 2>refused.txt
      expect_status 2 $? "$arguments ($links)"
      expect_line refused.txt "plhost: ${message//@REAL@/$real}" "$arguments ($links)"
      { find lib -type d; find lib -type f -exec md5sum {} +; } | sort >after.txt
      expect_same after.txt before.txt "$arguments ($links): the folders and files of lib"
      expect_no_temporary "$arguments ($links)"
    done <<'ROWS'
ln -s lib/rock intolink|convert --jobs 1 --into intolink lib|'lib\a.m3u' would be written to 'intolink\a.m3u', which is 'lib\rock\a.m3u' by another name (a link), a playlist the collection reads; a collection never rewrites its playlists: give --into another folder
ln -s lib same|convert --jobs 3 --into same lib|'lib\a.m3u' would be written to 'same\a.m3u', which is 'lib\a.m3u' itself by another name (a link); a collection never rewrites its playlists: give --into another folder
mkdir out && ln lib/r/x.m3u out/x.m3u|adapt --into out lib/r/x.m3u|'lib/r/x.m3u' would be written to 'out\x.m3u', which is 'lib/r/x.m3u' itself by another name (a link); a collection never rewrites its playlists: give --into another folder
ln -s "$PWD" selflink|convert --into selflink/lib/zz lib|'lib\a.m3u' would be written to 'selflink/lib/zz\a.m3u', that is '@REAL@\lib\zz\a.m3u' (through a link), inside the folder 'lib' that the collection reads; a later run would take it for one of its playlists: give --into a folder outside 'lib'
mkdir out && ln -s ../lib/rock out/r|convert --into out lib|'lib\r\x.m3u' would be written to 'out\r\x.m3u', that is '@REAL@\lib\rock\x.m3u' (through a link), inside the folder 'lib' that the collection reads; a later run would take it for one of its playlists: give --into a folder outside 'lib'
ln -s lib lnk|convert --into lib/out lnk|'lnk\a.m3u' would be written to 'lib/out\a.m3u', that is '@REAL@\lib\out\a.m3u' (through a link), inside the folder 'lnk' that the collection reads; a later run would take it for one of its playlists: give --into a folder outside 'lnk'
mkdir out && ln -s ../out lib/o|convert --into out lib|'lib\a.m3u' would be written to 'out\a.m3u', inside the folder 'lib\o' by another name, which the collection reads; a later run would take it for one of its playlists: give --into a folder outside 'lib'
mkdir ext && ln -s ../ext lib/l|convert --into \\?\@REAL@\lib\l\o lib|'lib\a.m3u' would be written to '\\?\@REAL@\lib\l\o\a.m3u', inside the folder 'lib\l' by another name, which the collection reads; a later run would take it for one of its playlists: give --into a folder outside 'lib'
ROWS
    ;;

  names)
    # Names that name no file of their own, each with the true reason.
    # Playlists named like Windows devices, in a folder or named, are taken
    # and refused by their own run; so are two names Wine cannot tell apart
    # (bytes that are not UTF-8), which two runs would not help.
    rm -rf lib odd && mkdir lib odd || exit 2
    for name in con.m3u aux.M3U com1.m3u ok.m3u; do cp "$lossless" "lib/$name"; done
    cp "$lossless" odd/$'a\xff.m3u' && cp "$lossless" odd/$'a\xfe.m3u'
    device="(Windows keeps that name for the device, whatever the extension and the folder), not a file"
    for jobs in 1 3; do
      rm -rf out && plhost convert --jobs $jobs --into out lib 2>devices.txt
      expect_status 2 $? "devices --jobs $jobs"
      expect_line devices.txt "[lib\\con.m3u] plhost: 'lib\\con.m3u' names the Windows device CON $device" "devices"
      expect_line devices.txt "[lib\\aux.M3U] plhost: 'lib\\aux.M3U' names the Windows device AUX $device" "devices"
      expect_line devices.txt "plhost: 4 files: 1 done, 0 with lines lost, 3 refused; 5 entries, 0 lines that gave no entry or were left out" "devices --jobs $jobs"
      expect_same out/ok.m3u "$lossless" "devices: ok.m3u"
    done
    rm -rf out && plhost convert --into out lib/con.m3u lib/ok.m3u 2>named.txt
    expect_status 2 $? "a device named"
    expect_line named.txt "[lib/con.m3u] plhost: 'lib/con.m3u' names the Windows device CON $device" "a device named"
    expect_same out/ok.m3u "$lossless" "a device named: ok.m3u"
    plhost read lib >/dev/null 2>read.txt
    expect_status 2 $? "read of devices"
    expect_line read.txt "plhost: refused: 'lib\\aux.M3U', 'lib\\com1.m3u', 'lib\\con.m3u'" "read of devices"
    rm -rf out && plhost convert --into out odd 2>lost.txt
    expect_status 2 $? "names lost on the way"
    expect_line lost.txt "plhost: 2 files: 0 done, 0 with lines lost, 2 refused; 0 entries, 0 lines that gave no entry or were left out" "names lost on the way"
    grep -q "^\[odd\\\\a.*\.m3u\] plhost: 'odd\\\\a.*\.m3u' holds U+FFFD" lost.txt ||
      fail "names lost on the way: $(cat lost.txt)"
    # A folder without a playlist beside other INs is told, and the run's
    # status is 1 at least, as it is alone.
    rm -rf out empty && mkdir empty || exit 2
    plhost convert --into out empty lib/ok.m3u 2>empty.txt
    expect_status 1 $? "an empty folder beside a playlist"
    expect_line empty.txt "plhost: no playlist in 'empty' (the playlists of a folder are its *.m3u files, in any folder below it)" "an empty folder beside a playlist"
    expect_same out/ok.m3u "$lossless" "an empty folder beside a playlist: ok.m3u"
    # --into a name that names no folder of its own: refused before any
    # folder is made. Each row: --into, and the message.
    while IFS='|' read -r into message; do
      rm -rf out && : >after.txt && : >into.txt && ls -a >before.txt
      plhost convert --into "$into" lib/ok.m3u 2>into.txt
      expect_status 2 $? "--into '$into'"
      expect_line into.txt "plhost: $message; give --into another folder" "--into '$into'"
      ls -a >after.txt
      expect_same after.txt before.txt "--into '$into': the case's folder"
    done <<'ROWS'
con|'con' names the Windows device CON (Windows keeps that name for the device, whatever the extension and the folder), not a file
aux.dir|'aux.dir' names the Windows device AUX (Windows keeps that name for the device, whatever the extension and the folder), not a file
out.|'out.' ends in a full stop, which Windows drops from a name: it would be the folder 'out'
out |'out ' ends in a blank, which Windows drops from a name: it would be the folder 'out'
o*t|'o*t' is no name that Windows allows (a name holds no control character and none of < > : " | ? *)
a:b|cannot make the folder 'a:b': there is no drive A:
ROWS
    ;;

  deep)
    # Paths of any length: a folder IN whose playlists lie more than 260
    # characters deep is listed, and --into a path longer than the system
    # takes is refused with none of its folders left made.
    level=$(printf 'g%.0s' {1..200})
    rm -rf t deep && mkdir -p "t/$level/$level" || exit 2
    cp "$lossless" "t/$level/$level/a.m3u"
    plhost read t >deep.txt 2>deep_err.txt
    expect_status 0 $? "read of a deep folder"
    expect_line deep_err.txt "plhost: 1 file: 1 done, 0 with lines lost, 0 refused; 5 entries, 0 lines that gave no entry or were left out" "read of a deep folder"
    plhost convert --into out t 2>/dev/null
    expect_status 0 $? "convert of a deep folder"
    expect_same "out/$level/$level/a.m3u" "$lossless" "convert of a deep folder"
    into=deep
    for _ in {1..25}; do into+=/$level; done
    plhost convert --into "$into" t 2>long.txt
    expect_status 2 $? "--into a path of 5000 characters"
    grep -q "^plhost: cannot make the folder '$into.*, a path of [0-9]* characters)$" long.txt ||
      fail "--into a path of 5000 characters: $(cut -c1-300 long.txt)"
    expect_no_file deep "--into a path of 5000 characters: the folders made"
    ;;

  refused_json)
    # With --json, a collection refused before any file runs prints nothing
    # on standard output, as read --json of one file refused does: the
    # message on standard error, the exit status; a reader of the JSON looks
    # at the status first. Each row: the status, the command line.
    rm -rf lib empty looped && mkdir -p lib empty looped || exit 2
    cp "$lossless" lib/a.m3u && ln -s .. looped/up
    while IFS='|' read -r status arguments; do
      # shellcheck disable=SC2086 # the row's words
      plhost $arguments >refused.json 2>refused.txt
      expect_status "$status" $? "$arguments"
      [ ! -s refused.json ] || fail "$arguments: standard output: $(cat refused.json)"
      [ -s refused.txt ] || fail "$arguments: no message"
    done <<'ROWS'
2|read --json gone.m3u
1|read --json empty
2|read --json looped lib/a.m3u
2|convert --json --into lib/out lib
2|adapt --json --into con lib
ROWS
    ;;

  folder_gone)
    # The OUT folder removed while a worker is held: each file refused for
    # it says that its folder no longer exists, after the system's words.
    rm -rf held out && mkdir held || exit 2
    make_playlist 3000 held/a.m3u
    cp "$lossless" held/b.m3u
    own_gate
    gated_plhost gate In 2000 convert --jobs 1 --into out held 2>gone.txt
    pid=$!
    if gate_reached gate $pid "folder_gone"; then
      rm -rf out
      gate_release gate
      ended_by_itself $pid "folder_gone"
      wait $pid
      expect_status 2 $? "folder_gone"
      expect_line gone.txt "[held\\b.m3u] plhost: its folder 'out' no longer exists (another program removed it)" "folder_gone"
      expect_no_file out "folder_gone"
    fi
    ;;

  swapped_outs)
    # Another program changes where an OUT leads while a worker is held at
    # the gate on lib/big.m3u (begun first, the largest): a link made at an
    # OUT's name, or the OUT folder moved away and a link below the IN or a
    # new folder put at its name. No IN is ever written over (each OUT is
    # held to what the collection saw before it began), and the temporary
    # file of the held worker goes, or is told of where its folder went. A
    # run of one file moves its temporary file's folder the same way. Each
    # row: what is done at the gate, the command line after the plug-in,
    # the exit status, a line of the messages.
    own_gate
    while IFS='|' read -r action arguments status line; do
      what="swapped_outs: $action"
      rm -rf lib out out.old && mkdir -p lib/sub out || exit 2
      make_playlist 3000 lib/big.m3u
      cp "$lossless" lib/small.m3u
      make_playlist 2 lib/sub/small.m3u
      before=$(find lib -type f | sort | xargs sha1sum)
      # shellcheck disable=SC2086 # the row's words
      gated_plhost gate In 2000 $arguments 2>swapped.txt
      pid=$!
      gate_reached gate $pid "$what" || continue
      eval "$action" || exit 2
      gate_release gate
      ended_by_itself $pid "$what"
      wait $pid
      expect_status "$status" $? "$what"
      [ "$(find lib -type f | sort | xargs sha1sum)" = "$before" ] ||
        fail "$what: an IN was changed: $(find lib -type f | sort | xargs sha1sum)"
      expect_line swapped.txt "$line" "$what"
      # Removed by its handle; where the system removes it at the name it
      # was made with (Wine), a file left in the moved folder is told.
      while IFS= read -r left; do
        grep -qF "temporary file '${left#./out.old/}' may be left where its folder went" \
          <(sed "s|'out[/\\]|'|" swapped.txt) || fail "$what: $left left untold: $(cat swapped.txt)"
      done < <(find . -name '*.plhost-*.tmp')
      [ -z "$(find lib -name '*.plhost-*.tmp')" ] || fail "$what: a temporary file in lib"
    done <<'ROWS'
ln -s ../lib/sub/small.m3u out/small.m3u|convert --jobs 1 --into out lib|2|[lib\small.m3u] plhost: 'out\small.m3u' is no longer the file it was when plhost began (another program replaced, removed or made it); no file was changed
ln -s ../lib/big.m3u out/small.m3u|convert --jobs 1 --into out lib|2|[lib\small.m3u] plhost: 'out\small.m3u' is no longer the file it was when plhost began (another program replaced, removed or made it); no file was changed
mv out out.old && ln -s lib/sub out|convert --jobs 1 --into out lib|2|[lib\small.m3u] plhost: 'out\small.m3u': its folder 'out' is no longer the folder it was when plhost began (another program moved, replaced or removed it); no file was changed
mv out out.old && ln -s lib/sub out|convert --jobs 1 --into out lib|2|[lib\big.m3u] plhost: 'out\big.m3u': its folder 'out' is no longer the folder it was when plhost began (another program moved, replaced or removed it); 'out\big.m3u' not written
mv out out.old && mkdir out|convert --jobs 1 --into out lib|2|[lib\big.m3u] plhost: 'out\big.m3u': its folder 'out' is no longer the folder it was when plhost began (another program moved, replaced or removed it); 'out\big.m3u' not written
mv out out.old && mkdir out|convert lib/big.m3u out/big.m3u|2|plhost: 'out/big.m3u': its folder 'out' is no longer the folder it was when plhost began (another program moved, replaced or removed it); 'out/big.m3u' not written
ROWS
    ;;

  progress)
    # Progress across the collection on a terminal, proved without waiting
    # for time: --progress always shows it from the start; standard error in
    # a file gets none, whatever the mode.
    make_library
    printf -v command '%q ' "${emulator[@]}" "$PLHOST" --progress always convert --into tty lib
    script -qec "$command" /dev/null >tty.txt 2>&1
    expect_status 0 $? "convert --into --progress always on a terminal"
    grep -Eq "plhost: converting 4 playlists: [0-4] of 4 files, [0-9]+ entr(y|ies) [(][0-9]+%[)]; next 'lib" tty.txt ||
      fail "no progress line on a terminal: $(head -c 300 tty.txt | od -c | head)"
    plhost --progress always convert --into file lib 2>err.txt
    expect_status 0 $? "convert --into --progress always into a file"
    ! grep -q 'plhost: converting' err.txt || fail "a progress line in a file: $(cat err.txt)"
    ;;

  *)
    echo "no case '$case_name'" >&2
    exit 2
    ;;
esac
[ $failures -eq 0 ]
