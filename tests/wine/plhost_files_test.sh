#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# plhost_files_test.sh CASE: what plhost does with the files and streams that
# a case file (tests/wine/cases) cannot set up: long folder paths, outputs
# that fail (a full device, a closed pipe, a file size limit standing in for
# a full disk), protected and linked OUT files, Ctrl-C and a killed run, the progress
# line, memory running out, names that name no one file, devices, and an IN
# that changes while it is read. The environment gives EMULATOR (the Wine runner and its prefix,
# joined with '|'), PLHOST (plhost.exe), GATE (the gate plug-in,
# plhost_gate.sh), SOURCE (the repository) and SCRATCH (a folder of the
# case's own). Exits non-zero, saying why, when plhost did
# something else.
set -uo pipefail
case_name=$1
. "$(dirname "$0")/plhost_case_setup.sh"

# expect_one_line FILE PATTERN WHAT: FILE is one line matching PATTERN (ERE).
expect_one_line() {
  local lines
  lines=$(wc -l <"$1")
  [ "$lines" = 1 ] || fail "$3: $lines lines on standard error, expected one: $(cat "$1")"
  grep -Eq -- "$2" "$1" || fail "$3: standard error does not match '$2': $(cat "$1")"
}
expect_no_temporary() {
  local left
  left=$(find "${1:-.}" -name '*.plhost-*.tmp')
  [ -z "$left" ] || fail "$2: temporary files left: $left"
}

# A playlist of N entries shaped like the generated benchmark playlists:
# three of four with an #EXTINF: line.
make_playlist() {
  awk -v n="$1" 'BEGIN {
    printf "#EXTM3U\r\n"
    for (i = 0; i < n; i++) {
      if (i % 4 != 0) printf "#EXTINF:%d,Artist %d - Track %06d\r\n", 100 + i % 400, i % 977, i
      printf "C:\\Music\\Artist %d\\Album %d\\%02d Track %06d.mp3\r\n", i % 977, i % 61, i % 20, i
    }
  }' >"$2"
}

# A folder path of LENGTH characters (absolute, from the scratch folder),
# made of components of at most 200 characters.
make_folder() {
  local want=$1 path=$SCRATCH/d
  while [ ${#path} -lt "$want" ]; do
    local room=$((want - ${#path} - 1))
    [ $room -gt 200 ] && room=200
    [ $room -lt 1 ] && room=1
    path=$path/$(printf '%*s' "$room" '' | tr ' ' 'f')
  done
  mkdir -p "$path" && echo "$path"
}

case $case_name in
  long_folder)
    # 19.1: a folder path of more than 300 characters, and one at the
    # system's limit, where OUT's temporary name (longer than OUT's) still
    # fits; one character more and it does not: refused in one line, nothing
    # written.
    folder=$(make_folder 320)
    plhost convert "$lossless" "$folder/out.m3u" 2>err.txt
    expect_status 0 $? "a 320-character folder"
    expect_same "$folder/out.m3u" "$golden/mixtape.converted.m3u" "a 320-character folder"
    plhost adapt "$adapted" "$folder/adapted.m3u" 2>err.txt
    expect_status 0 $? "adapt into a 320-character folder"
    expect_same "$folder/adapted.m3u" "$adapted_expected" "adapt into a 320-character folder"
    # Linux takes paths of up to 4095 bytes, and Wine reaches drive Z: as
    # PREFIX/dosdevices/z:, so that is what a folder's Unix path may add up
    # to. The temporary name is ".out.m3u.plhost-PID.tmp", PID of up to 7
    # digits here.
    unix_base=${emulator[1]}/dosdevices/z:
    temp_name=.out.m3u.plhost-1234567.tmp
    limit=$((4095 - ${#unix_base} - 1 - ${#temp_name}))
    folder=$(make_folder $limit)
    plhost convert "$lossless" "$folder/out.m3u" 2>err.txt
    expect_status 0 $? "a folder at the limit"
    expect_same "$folder/out.m3u" "$golden/mixtape.converted.m3u" "a folder at the limit"
    out_name=out.m3u
    folder=$(make_folder $((4095 - ${#unix_base} - 1 - ${#out_name})))
    plhost convert "$lossless" "$folder/out.m3u" 2>err.txt
    expect_status 2 $? "a folder where only OUT's name fits"
    expect_one_line err.txt "^plhost: cannot create the temporary file '.*[.]out[.]m3u[.]plhost-[0-9]+[.]tmp' for '.*out[.]m3u': " \
      "a folder where only OUT's name fits"
    [ -e "$folder/out.m3u" ] && fail "a folder where only OUT's name fits: out.m3u was written"
    expect_no_temporary "$SCRATCH" "long folders"
    completed=1
    ;;
  failed_output)
    # 19.2: every command's output to a device that fails; the write into a
    # closed pipe; the same for a file that cannot grow (ulimit -f, with
    # SIGXFSZ ignored, stands in for a full disk).
    make_playlist 20000 big.m3u
    printf '215\tArtist - Song\tC:\\a.mp3\n' >entries.tsv
    for command in "read --json $mixtape" "read $mixtape" "write" "info" "--version" "--help" \
      "check windows-version" "check --list"; do
      # shellcheck disable=SC2086
      plhost $command <entries.tsv >/dev/full 2>err.txt
      status=$?
      expect_status 2 $status "$command > /dev/full"
      expect_one_line err.txt "^plhost: cannot write standard output: " "$command > /dev/full"
    done
    plhost read --json big.m3u 2>err.txt | head -c 10 >/dev/null
    expect_status 2 "${PIPESTATUS[0]}" "read --json into a closed pipe"
    expect_one_line err.txt "^plhost: cannot write standard output: " "read --json into a closed pipe"
    cp "$mixtape" out.m3u
    (
      ulimit -f 64
      trap '' XFSZ
      plhost convert big.m3u out.m3u 2>err.txt
      echo $? >status.txt
      plhost adapt big.m3u out.m3u 2>aerr.txt
      echo $? >astatus.txt
      for _ in $(seq 3000); do cat entries.tsv; done | plhost write >written.m3u 2>werr.txt
      echo ${PIPESTATUS[1]} >wstatus.txt
    )
    expect_status 2 "$(cat status.txt)" "convert onto a file that cannot grow"
    expect_one_line err.txt "^plhost: cannot write the new 'out[.]m3u' [(]temporary file '[.]out[.]m3u[.]plhost-[0-9]+[.]tmp'[)]: .*; 'out[.]m3u' left as it was$" \
      "convert onto a file that cannot grow"
    expect_same out.m3u "$mixtape" "convert onto a file that cannot grow"
    expect_status 2 "$(cat astatus.txt)" "adapt onto a file that cannot grow"
    expect_one_line aerr.txt "^plhost: cannot write the new 'out[.]m3u' [(]temporary file '[.]out[.]m3u[.]plhost-[0-9]+[.]tmp'[)]: .*; 'out[.]m3u' left as it was$" \
      "adapt onto a file that cannot grow"
    expect_same out.m3u "$mixtape" "adapt onto a file that cannot grow"
    expect_status 2 "$(cat wstatus.txt)" "write into a file that cannot grow"
    expect_one_line werr.txt "^plhost: cannot write standard output: " "write into a file that cannot grow"
    expect_no_temporary . "failed output"
    completed=1
    ;;
  protected_out)
    # 19.4: a read-only OUT and one with two names are refused, a link is
    # replaced at its target, a link to nothing is refused, and the system
    # attribute stays.
    cp "$mixtape" readonly.m3u && chmod a-w readonly.m3u
    plhost convert "$lossless" readonly.m3u 2>err.txt
    expect_status 2 $? "a read-only OUT"
    expect_one_line err.txt "^plhost: 'readonly[.]m3u' is read-only; it was left as it is$" "a read-only OUT"
    expect_same readonly.m3u "$mixtape" "a read-only OUT"
    plhost adapt "$adapted" readonly.m3u 2>err.txt
    expect_status 2 $? "a read-only OUT of adapt"
    expect_one_line err.txt "^plhost: 'readonly[.]m3u' is read-only; it was left as it is$" "a read-only OUT of adapt"
    expect_same readonly.m3u "$mixtape" "a read-only OUT of adapt"
    cp "$mixtape" first.m3u && ln first.m3u second.m3u
    plhost convert "$lossless" first.m3u 2>err.txt
    expect_status 2 $? "an OUT with two names"
    expect_one_line err.txt "^plhost: 'first[.]m3u' has 2 names [(]hard links[)], which replacing it would part; it was left as it is$" \
      "an OUT with two names"
    expect_same second.m3u "$mixtape" "an OUT with two names"
    cp "$mixtape" target.m3u && ln -s target.m3u link.m3u
    plhost convert "$lossless" link.m3u 2>err.txt
    expect_status 0 $? "a symbolic link OUT"
    [ -L link.m3u ] || fail "a symbolic link OUT: link.m3u is no link any more"
    expect_same target.m3u "$golden/mixtape.converted.m3u" "a symbolic link OUT"
    printf 'notes\n' > notes.txt && ln -s notes.txt notes.m3u
    printf '/home/a/x.mp3\n' > theirs.m3u8 && ln -s theirs.m3u8 theirs.m3u
    plhost convert "$lossless" notes.m3u 2>err.txt
    expect_status 2 $? "a link OUT to a file of another extension"
    expect_one_line err.txt "^plhost: 'notes[.]m3u' is a link to '.*notes[.]txt', which has another extension; it was left as it is$" \
      "a link OUT to a file of another extension"
    [ "$(cat notes.txt)" = notes ] || fail "a link OUT to a file of another extension: notes.txt changed"
    plhost adapt theirs.m3u8 theirs.m3u 2>err.txt
    expect_status 2 $? "a link OUT of adapt to IN"
    [ "$(cat theirs.m3u8)" = /home/a/x.mp3 ] || fail "a link OUT of adapt to IN: IN changed"
    # OUT that leads to IN's file by another name: a link to IN of the same
    # extension, IN a link to OUT, a link to IN's folder. Refused, even with
    # --force, and IN is as it was; the very name of IN as OUT, a link
    # too, rewrites it in place.
    cp "$mixtape" in.m3u && ln -s in.m3u to_in.m3u
    mkdir folder && cp "$mixtape" folder/in.m3u && ln -s folder folder_link
    for run in "convert --force in.m3u to_in.m3u" "adapt --force in.m3u to_in.m3u" \
      "convert --force to_in.m3u in.m3u" "adapt --force folder/in.m3u folder_link/in.m3u"; do
      # shellcheck disable=SC2086
      plhost $run 2>err.txt
      expect_status 2 $? "$run"
      expect_one_line err.txt "^plhost: '[^']+' names the playlist being read, '[^']+', by another name [(]a link[)]; it was left as it is$" \
        "$run"
      expect_same in.m3u "$mixtape" "$run"
      expect_same folder/in.m3u "$mixtape" "$run"
    done
    # IN's own file by other spellings of its name (no link): rewritten in
    # place, as by its own name. (The mixtape's comment line is lost: exit
    # status 1, written by --force.)
    windows_folder=Z:$(pwd | tr / '\\')
    for spelling in ./in.m3u "$windows_folder\\in.m3u" "\\\\?\\$windows_folder\\in.m3u" \
      "\\\\.\\$windows_folder\\in.m3u"; do
      cp "$mixtape" in.m3u
      plhost convert --force in.m3u "$spelling" 2>err.txt
      expect_status 1 $? "convert --force in.m3u $spelling"
      grep -q 'another name' err.txt && fail "convert --force in.m3u $spelling: $(cat err.txt)"
      expect_same in.m3u "$lossless" "convert --force in.m3u $spelling"
    done
    cp "$mixtape" in.m3u
    cp "$mixtape" self.m3u && ln -s self.m3u self_link.m3u
    plhost convert --force self_link.m3u self_link.m3u 2>err.txt
    expect_status 1 $? "a link OUT that is IN by the same name"
    [ -L self_link.m3u ] || fail "a link OUT that is IN by the same name: self_link.m3u is no link any more"
    expect_same self.m3u "$lossless" "a link OUT that is IN by the same name"
    ln -s nowhere.m3u dangling.m3u
    plhost convert "$lossless" dangling.m3u 2>err.txt
    expect_status 2 $? "a link to nothing"
    expect_one_line err.txt "^plhost: 'dangling[.]m3u' is a link to a file that does not exist; it was left as it is$" \
      "a link to nothing"
    [ -L dangling.m3u ] || fail "a link to nothing: dangling.m3u is no link any more"
    cp "$mixtape" system.m3u
    "${emulator[@]}" attrib +s system.m3u
    plhost convert "$lossless" system.m3u 2>err.txt
    expect_status 0 $? "an OUT with the system attribute"
    "${emulator[@]}" attrib system.m3u | grep -q '^[A-Z ]*S[A-Z ]* .*system[.]m3u' ||
      fail "an OUT with the system attribute: $("${emulator[@]}" attrib system.m3u)"
    expect_no_temporary . "protected OUT"
    completed=1
    ;;
  interrupted)
    # 19.6: Ctrl-C (SIGINT, which Wine turns into the console's Ctrl-C
    # event) during convert, adapt and read: exit 130, one line, OUT as it
    # was, no temporary file. A run killed outright or ended by SIGTERM
    # leaves its temporary file, which the next convert into the folder
    # tells of, with the command that removes it, and leaves where it is.
    # Each signal comes while the gate holds plhost at its second line
    # (JEK_PL_In's second call, in the first of IN's three blocks), its
    # temporary file made; after Ctrl-C the gate lets it go on only once
    # plhost's own console control handler has run, so that plhost stops at
    # its next look, however fast it reads.
    . "$SOURCE/tests/wine/plhost_gate.sh"
    make_playlist 30000 big.m3u
    cp "$mixtape" out.m3u
    for run in "convert INT" "adapt INT" "convert KILL" "convert TERM"; do
      read -r command signal <<<"$run"
      # The temporary files of runs before (a killed run leaves its own).
      before=$(find . -name '.out.m3u.plhost-*.tmp' | wc -l)
      gated_plhost gate In 2 "$command" big.m3u out.m3u 2>err.txt
      pid=$!
      if gate_reached gate $pid "SIG$signal during $command"; then
        [ "$(find . -name '.out.m3u.plhost-*.tmp' | wc -l)" -gt "$before" ] ||
          fail "SIG$signal during $command: no temporary file while plhost reads"
        kill -s "$signal" $pid
      fi
      wait $pid
      status=$?
      expect_same out.m3u "$mixtape" "SIG$signal during $command"
      if [ "$signal" = INT ]; then
        expect_status 130 $status "SIGINT during $command"
        expect_one_line err.txt "^plhost: interrupted; 'out[.]m3u' left as it was$" "SIGINT during $command"
        expect_no_temporary . "SIGINT during $command"
      else
        [ -n "$(find . -name '.out.m3u.plhost-*.tmp')" ] || fail "SIG$signal: its temporary file is gone"
      fi
    done
    # Ctrl-C during read: the same line and status, nothing more.
    gated_plhost gate In 2 read --json big.m3u >big.json 2>err.txt
    pid=$!
    gate_reached gate $pid "SIGINT during read" && kill -s INT $pid
    wait $pid
    expect_status 130 $? "SIGINT during read"
    expect_one_line err.txt "^plhost: interrupted$" "SIGINT during read"
    left=$(find . -name '.out.m3u.plhost-*.tmp' | sort)
    [ "$(echo "$left" | wc -l)" = 2 ] || fail "SIGKILL and SIGTERM did not leave two temporary files: $left"
    plhost convert "$lossless" out.m3u 2>err.txt
    expect_status 0 $? "convert after a killed run"
    for file in $left; do
      name=${file#./}
      grep -Fqx "plhost: '$name' looks left by a plhost run that was stopped; plhost removes no file it did not make, so it is still there (del \"$name\" removes it)" err.txt ||
        fail "convert after a killed run does not tell of $name: $(cat err.txt)"
      [ -e "$name" ] || fail "convert after a killed run removed $name, which it did not make"
      rm -f "$name"
    done
    expect_same out.m3u "$golden/mixtape.converted.m3u" "convert after a killed run"
    expect_no_temporary . "convert after a killed run"
    # Ctrl-C when plhost never comes back to notice it: a plug-in call that
    # never returns (the gate deaf to Ctrl-C, never released), and write
    # reading a pipe whose writing end stays open (the gate held at the
    # first line's JEK_PL_In, so that plhost's console handler is in place,
    # then released to wait on the pipe). plhost ends the run from another
    # thread: the same status and line, no temporary file, OUT as it was.
    # Forced, not timed: no run here can end another way.
    cp "$mixtape" out.m3u
    for command in convert adapt read; do
      what="SIGINT during a $command whose plug-in call never returns"
      args=("$command" big.m3u out.m3u)
      line="^plhost: interrupted; 'out[.]m3u' left as it was$"
      if [ $command = read ]; then
        args=(read big.m3u)
        line="^plhost: interrupted$"
      fi
      JEK_GATE_DEAF=1 gated_plhost gate In 2 "${args[@]}" >/dev/null 2>err.txt
      pid=$!
      if gate_reached gate $pid "$what"; then
        kill -s INT $pid
        ended_by_itself $pid "$what"
      fi
      wait $pid
      expect_status 130 $? "$what"
      expect_one_line err.txt "$line" "$what"
      expect_same out.m3u "$mixtape" "$what"
      expect_no_temporary . "$what"
    done
    what="SIGINT during a write that waits on an open pipe"
    rm -rf gate && mkdir gate && mkfifo entries.fifo
    exec 3<>entries.fifo
    printf '215\tArtist - Song\tC:\\a.mp3\n' >&3
    # (Not through gated_plhost: a command put in the background within a
    # function reads /dev/null.)
    JEK_GATE_DIR=gate JEK_GATE_EXPORT=In JEK_GATE_CALL=1 \
      "${emulator[@]}" "$PLHOST" --plugin "$GATE" write <entries.fifo >written.m3u 2>err.txt &
    pid=$!
    if gate_reached gate $pid "$what"; then
      gate_release gate
      kill -s INT $pid
      ended_by_itself $pid "$what"
    fi
    wait $pid
    expect_status 130 $? "$what"
    expect_one_line err.txt "^plhost: interrupted$" "$what"
    exec 3>&-
    completed=1
    ;;
  progress)
    # The progress line, proved without waiting for time: --progress always
    # shows it on a console from the first block on, so a job of one block
    # shows it once, on one line cleared at the end; --progress never shows
    # none; standard error in a file or a pipe gets none, only the summary
    # line, whatever the mode.
    make_playlist 2000 small.m3u
    printf '100\tOne\tC:\\Music\\one.mp3\n200\tTwo\tC:\\Music\\two.mp3\n' >entries.tsv
    summary='plhost: small[.]m3u: 2000 lines taken as entries'
    # Wine's console draws a line from the start of the row (a CR only when
    # the cursor is elsewhere), the cleared line as CR and "erase to the end
    # of the line" (or spaces), and hides the cursor while it draws.
    cursor=$'(\e\\[[?]25[hl])*'
    drawn=$'(^|\r)'$cursor
    cleared=$'\r(\e\\[K| +\r)'$cursor
    reading='plhost: reading .small[.]m3u.: [0-9]+ lines, [0-9]+ MB of [0-9]+ MB [(][0-9]+%[)]'
    writing='plhost: writing the entries of standard input: [0-9]+ lines'
    # on_terminal REDIRECTIONS ARGS...: plhost ARGS on a pseudo terminal
    # (standard output and error), what it drew in tty.txt.
    on_terminal() {
      local command redirections=$1
      shift
      printf -v command '%q ' "${emulator[@]}" "$PLHOST" "$@"
      script -qec "$command $redirections" /dev/null >tty.txt 2>&1
    }
    # Each command that shows progress: its words, redirections, its line
    # and what it writes on the cleared line.
    for row in "convert small.m3u tty.m3u||$reading|$summary" \
      "read small.m3u|>/dev/null|$reading|$summary" \
      "adapt small.m3u adapted.m3u||$reading|plhost: small[.]m3u: 2000 local media lines" \
      "write|<entries.tsv >written.m3u|$writing|$"; do
      IFS='|' read -r words redirections line after <<<"$row"
      read -r -a args <<<"$words"
      what="${args[0]} --progress always on a terminal"
      on_terminal "$redirections" --progress always "${args[@]}"
      expect_status 0 $? "$what"
      grep -Eq -- "$drawn$line" tty.txt || fail "$what shows no progress: $(head -c 300 tty.txt | od -c | head)"
      grep -Eq -- "$drawn$line.*$cleared$after" tty.txt ||
        fail "$what does not clear its progress line: $(head -c 300 tty.txt | od -c | head)"
    done
    on_terminal "" --progress never convert small.m3u never.m3u
    expect_status 0 $? "convert --progress never on a terminal"
    grep -Eq -- "$drawn$summary" tty.txt ||
      fail "convert --progress never on a terminal shows no summary: $(head -c 300 tty.txt | od -c | head)"
    ! grep -q 'plhost: reading' tty.txt ||
      fail "convert --progress never on a terminal shows progress: $(head -c 300 tty.txt | od -c | head)"
    for mode in auto always never; do
      plhost --progress "$mode" convert small.m3u "$mode.m3u" 2>err.txt
      expect_status 0 $? "convert --progress $mode with standard error in a file"
      expect_one_line err.txt "^$summary$" "convert --progress $mode with standard error in a file"
      expect_same "$mode.m3u" tty.m3u "convert --progress $mode (and on a terminal)"
    done
    plhost convert small.m3u default.m3u 2>err.txt
    expect_status 0 $? "convert with standard error in a file"
    expect_one_line err.txt "^$summary$" "convert with standard error in a file"
    plhost --progress always convert small.m3u piped.m3u 2>&1 >/dev/null | cat >pipe.txt
    expect_one_line pipe.txt "^$summary$" "convert --progress always with standard error in a pipe"
    completed=1
    ;;
  in_blocks)
    # 17.1: the table is sized from its first 1,000 entries and a later,
    # wider title widens its own row only; write takes the plug-in's text
    # every 1,024 entries, and the pieces make one playlist.
    {
      printf '#EXTM3U\r\n'
      for i in $(seq 1000); do printf '#EXTINF:1,t\r\nC:\\m\\%04d.mp3\r\n' "$i"; done
      printf '#EXTINF:1,a title wider than the column\r\nC:\\m\\last.mp3\r\n'
    } >wide.m3u
    plhost read wide.m3u >table.txt 2>err.txt
    expect_status 0 $? "a table of 1,001 entries"
    [ "$(head -1 table.txt)" = "LINE  DURATION  TITLE  PATH" ] ||
      fail "a table of 1,001 entries: header '$(head -1 table.txt)'"
    [ "$(sed -n 2p table.txt)" = "   3         1  t      C:\m\0001.mp3" ] ||
      fail "a table of 1,001 entries: first row '$(sed -n 2p table.txt)'"
    [ "$(tail -1 table.txt)" = "2003         1  a title wider than the column   C:\m\last.mp3" ] ||
      fail "a table of 1,001 entries: last row '$(tail -1 table.txt)'"
    [ "$(wc -l <table.txt)" = 1002 ] || fail "a table of 1,001 entries: $(wc -l <table.txt) lines"
    for i in $(seq 2500); do printf '%d\tTitle %d\tC:\\m\\%d.mp3\n' "$i" "$i" "$i"; done >many.tsv
    plhost write <many.tsv >many.m3u 2>err.txt
    expect_status 0 $? "write of 2,500 entries"
    [ "$(grep -c '^#EXTM3U' many.m3u)" = 1 ] || fail "write of 2,500 entries: $(grep -c '^#EXTM3U' many.m3u) #EXTM3U lines"
    [ "$(grep -c '^#EXTINF:' many.m3u)" = 2500 ] || fail "write of 2,500 entries: $(grep -c '^#EXTINF:' many.m3u) #EXTINF: lines"
    # The title keeps the space that write gives it (as in golden/entries.m3u).
    [ "$(sed -n 2p many.m3u | tr -d '\r')" = "#EXTINF:1,Title 1 " ] || fail "write of 2,500 entries: '$(sed -n 2p many.m3u)'"
    [ "$(tail -1 many.m3u | tr -d '\r')" = 'C:\m\2500.mp3' ] || fail "write of 2,500 entries: '$(tail -1 many.m3u)'"
    completed=1
    ;;
  out_of_memory)
    # 17.3: a line longer than a 32-bit process can hold (a sparse file of
    # 1.5 GB of NUL bytes, no line break): one line saying what plhost was
    # doing, exit 2, OUT as it was and no temporary file.
    truncate -s 1500M huge.m3u
    cp "$mixtape" out.m3u
    nul_warning="^plhost: warning: 'huge[.]m3u' holds NUL bytes and no byte order mark; it does not look like a text playlist$"
    for command in read convert; do
      args=(read huge.m3u)
      activity="reading 'huge[.]m3u'"
      if [ $command = convert ]; then
        args=(convert huge.m3u out.m3u)
        activity="converting 'huge[.]m3u' into 'out[.]m3u'"
      fi
      plhost "${args[@]}" >/dev/null 2>err.txt
      expect_status 2 $? "$command of a 1.5 GB line"
      grep -Ev "$nul_warning" err.txt >err1.txt
      expect_one_line err1.txt "^plhost: out of memory while $activity$" "$command of a 1.5 GB line"
      grep -q 'std::' err.txt && fail "$command of a 1.5 GB line: std:: text shown"
    done
    expect_same out.m3u "$mixtape" "convert of a 1.5 GB line"
    expect_no_temporary . "out of memory"
    completed=1
    ;;
  names)
    # Names that name no one file are refused in one line, exit 2, and no
    # file changes: names that differ only in case (an OUT of which the
    # unnamed file was deleted before), bytes that are not UTF-8 (which Wine
    # shows as U+FFFD for every such name, and mapped to another file), a
    # name of which only another case is there, trailing full stops and
    # blanks, a missing drive; and control characters in names never reach
    # standard error raw.
    printf '#EXTM3U\r\nC:\\N\\new.mp3\r\n' >s.m3u
    printf 'A\r\n' >list.m3u
    printf 'B\r\n' >LIST.M3U
    printf 'X\r\n' >$'a\xff.m3u'
    printf 'Y\r\n' >$'a\xfe.m3u'
    # The plug-in named so too: Wine may open another file of the same
    # U+FFFD name (here the real DLL), so every command refuses the name;
    # check and --version did run the other file. A UNC spelling of a local
    # DLL is not checked as the file of that path on the current drive.
    cp "$(dirname "$GATE")/JEK_PL_M3U.dll" $'p\xff.dll' && printf 'no DLL' >$'p\xfe.dll'
    for args in "check golden-reading" --version info "read s.m3u"; do
      # shellcheck disable=SC2086
      plhost --plugin $'p\xfe.dll' $args >/dev/null 2>lost.txt
      expect_status 2 $? "a plug-in name with a lost character, $args"
      expect_one_line lost.txt "^plhost: cannot (load|read the version of) the plug-in '.*': it holds U[+]FFFD" \
        "a plug-in name with a lost character, $args"
    done
    plhost --plugin "/$(dirname "$GATE")/JEK_PL_M3U.dll" check golden-reading >unc.txt 2>&1
    expect_status 2 $? "a plug-in named by a UNC path, check"
    grep -q "checks passed" unc.txt && fail "a plug-in named by a UNC path was checked: $(cat unc.txt)"
    rm $'p\xff.dll' $'p\xfe.dll'
    # A current folder whose name is not UTF-8: a relative name in it is
    # no name of U+FFFD, but its full path is, and Wine took the folder of
    # another name with the same mark (a convert replaced a file there).
    mkdir $'d\xff' $'d\xfe' && printf 'precious\r\n' >$'d\xff/o.m3u' && cp s.m3u $'d\xff/b.m3u'
    (
      cd $'d\xfe' || exit 2
      plhost convert --force b.m3u o.m3u 2>../folder.txt
      echo $? >../folder.status
      plhost --plugin J.dll info 2>../plugin_folder.txt
      echo $? >../plugin_folder.status
    )
    expect_status 2 "$(cat folder.status)" "a relative name in a folder that lost a character"
    expect_one_line folder.txt "^plhost: 'b[.]m3u' lies in a folder whose name holds U[+]FFFD" \
      "a relative name in a folder that lost a character"
    printf 'precious\r\n' | cmp -s - $'d\xff/o.m3u' ||
      fail "a relative name in a folder that lost a character: the other folder's file changed"
    expect_status 2 "$(cat plugin_folder.status)" "a relative plug-in name in a folder that lost a character"
    expect_one_line plugin_folder.txt "^plhost: cannot load the plug-in 'J[.]dll': it lies in a folder whose name holds U[+]FFFD" \
      "a relative plug-in name in a folder that lost a character"
    rm -r $'d\xff' $'d\xfe'
    printf 'M\r\n' >mix.M3U
    printf 'O\r\n' >$'o\xff.m3u'
    before=$(for f in * .*; do [ -f "$f" ] && printf '%s %s\n' "$f" "$(md5sum <"$f")"; done)
    for command in convert adapt; do
      plhost $command s.m3u LIST.M3U 2>err.txt
      expect_status 2 $? "$command onto one of two names that differ in case"
      expect_one_line err.txt "^plhost: 'LIST[.]M3U' is ambiguous: 2 files of its folder answer to it [(]'(LIST[.]M3U|list[.]m3u)', '(LIST[.]M3U|list[.]m3u)'[)], names that differ only in case; no file was changed$" \
        "$command onto one of two names that differ in case"
      plhost $command s.m3u $'a\xff.m3u' 2>err.txt
      expect_status 2 $? "$command onto a name that is not UTF-8"
      expect_one_line err.txt "^plhost: 'a.+[.]m3u' holds U[+]FFFD, .*; it cannot be told which file it names; no file was changed$" \
        "$command onto a name that is not UTF-8"
      plhost $command s.m3u $'o\xff.m3u' 2>err.txt
      expect_status 2 $? "$command onto a name that Wine maps to another"
      plhost $command s.m3u Mix.m3u 2>err.txt
      expect_status 2 $? "$command onto a name of which only another case is there"
      expect_one_line err.txt "^plhost: 'Mix[.]m3u' is not there, but 'mix[.]M3U' answers to it, a name that differs in case; no file was changed$" \
        "$command onto a name of which only another case is there"
      # (convert refuses these for their extension first.)
      for name in 'out.m3u.' 'out.m3u '; do
        plhost $command s.m3u "$name" 2>err.txt
        status=$?
        [ -e out.m3u ] && fail "$command onto '$name' wrote out.m3u"
        [ $command = convert ] && continue
        expect_status 2 $status "$command onto '$name'"
        expect_one_line err.txt "^plhost: 'out[.]m3u[. ]' ends in a (full stop|blank), which Windows drops from a name: it would be the file 'out[.]m3u'; no file was changed$" \
          "$command onto '$name'"
      done
      plhost $command s.m3u a:b.m3u 2>err.txt
      expect_status 2 $? "$command onto a missing drive"
      expect_one_line err.txt "^plhost: cannot create 'a:b[.]m3u': there is no drive A:; 'a:b[.]m3u' not written$" \
        "$command onto a missing drive"
    done
    # Names that Windows does not allow (a control character, '*', '|', a
    # colon past the drive, which names a data stream on Windows): said so,
    # not "left as it was" of a file that is not there.
    for name in $'\e[2Jx.m3u' 'a*b.m3u' 'a|b.m3u' 'o.m3u:s.m3u' 'Z:o.m3u:s.m3u'; do
      plhost adapt s.m3u "$name" 2>err.txt
      expect_status 2 $? "adapt onto '$name'"
      expect_one_line err.txt "^plhost: '.*' is no name that Windows allows [(]a name holds no control character and none of < > : \" [|] [?] [*][)]; no file was changed$" \
        "adapt onto '$name'"
    done
    plhost convert s.m3u 'o.m3u:s.m3u' 2>err.txt
    expect_status 2 $? "convert onto a data stream"
    expect_one_line err.txt "^plhost: 'o[.]m3u:s[.]m3u' is no name that Windows allows .*; no file was changed$" \
      "convert onto a data stream"
    plhost read 's.m3u:s' 2>err.txt
    expect_status 2 $? "read of a data stream"
    expect_one_line err.txt "^plhost: 's[.]m3u:s' is no name that Windows allows " "read of a data stream"
    # IN: the file of the very name is read; a name that only other cases
    # answer to, two of them, is refused.
    printf '#EXTM3U\r\nC:\\upper.mp3\r\n' >CASE.M3U
    printf '#EXTM3U\r\nC:\\lower.mp3\r\n' >case.m3u
    plhost read CASE.M3U >out.txt 2>err.txt
    expect_status 0 $? "read of one of two names that differ in case"
    grep -q 'upper[.]mp3' out.txt || fail "read of CASE.M3U did not read CASE.M3U: $(cat out.txt)"
    plhost read Case.m3u >out.txt 2>err.txt
    expect_status 2 $? "read of a name that two other cases answer to"
    expect_one_line err.txt "^plhost: 'Case[.]m3u' is ambiguous: 2 files of its folder answer to it " \
      "read of a name that two other cases answer to"
    rm CASE.M3U case.m3u
    plhost read $'a\xfe.m3u' >out.txt 2>err.txt
    expect_status 2 $? "read of a name that is not UTF-8"
    [ -s out.txt ] && fail "read of a name that is not UTF-8 printed entries: $(cat out.txt)"
    # A folder's name that Windows would change too.
    mkdir dir.
    cp s.m3u dir./in.m3u
    plhost read dir./in.m3u 2>err.txt
    expect_status 2 $? "read from a folder whose name ends in a full stop"
    expect_one_line err.txt "^plhost: 'dir[.]/in[.]m3u' names a folder 'dir[.]' that ends in a full stop, which Windows drops from a name: it would be the folder 'dir'$" \
      "read from a folder whose name ends in a full stop"
    rm -r dir.
    plhost read a:b.m3u 2>err.txt
    expect_status 2 $? "read from a missing drive"
    expect_one_line err.txt "^plhost: cannot open 'a:b[.]m3u': there is no drive A:$" "read from a missing drive"
    after=$(for f in * .*; do [ -f "$f" ] && printf '%s %s\n' "$f" "$(md5sum <"$f")"; done)
    after=$(echo "$after" | grep -av "^err[.]txt\|^out[.]txt")
    before=$(echo "$before" | grep -av "^err[.]txt\|^out[.]txt")
    [ "$before" = "$after" ] || fail "refused names changed the folder: $(diff <(echo "$before") <(echo "$after"))"
    # Control characters from a name: escaped, each message one line.
    plhost read $'\e]0;owned\a\n.m3u' 2>err.txt
    expect_status 2 $? "read of a name with control characters"
    expect_one_line err.txt "^plhost: '.x1B[]]0;owned.x07.x0A[.]m3u' is no name that Windows allows " \
      "read of a name with control characters"
    # ... and from a line, through the plug-in's message.
    printf '#EXTM3U\r\n#EXTINF:\e[2J,t\r\nC:\\a.mp3\r\n' >esc.m3u
    plhost read esc.m3u >/dev/null 2>err.txt
    expect_status 1 $? "read of a line with an escape sequence"
    grep -aq $'\e' err.txt && fail "an escape sequence of a line reached standard error: $(od -c err.txt | head)"
    grep -Eq "^esc[.]m3u:2: '.x1B[[]2J' is not a valid integer value$" err.txt ||
      fail "the line's message is not shown escaped: $(cat err.txt)"
    # A file named like a stopped run's temporary file is no leftover to
    # remove: read as IN, it stays, and it is told of. (Its process id is
    # none that Wine gives: a plhost of another test running under that id
    # would make it no leftover.)
    cp s.m3u .out.m3u.plhost-4000000000.tmp
    plhost adapt .out.m3u.plhost-4000000000.tmp rescued.m3u 2>err.txt
    expect_status 0 $? "adapt of a file named like a temporary file"
    cmp -s s.m3u .out.m3u.plhost-4000000000.tmp || fail "adapt removed or changed its IN, .out.m3u.plhost-4000000000.tmp"
    grep -Fq "plhost: '.out.m3u.plhost-4000000000.tmp' looks left by a plhost run that was stopped" err.txt ||
      fail "adapt does not tell of the file named like a temporary file: $(cat err.txt)"
    rm -f .out.m3u.plhost-4000000000.tmp rescued.m3u
    # A file that holds the name of this run's temporary file (a run of the
    # same process id under another Wine prefix, or any file at all) is
    # never written into: with the first ten names of this run's temporary
    # file taken, OUT is still written and none of them changes. They are
    # made while the gate holds plhost at its first JEK_PL_Ext call, which
    # comes before plhost makes the file, for the process id it tells.
    . "$SOURCE/tests/wine/plhost_gate.sh"
    what="convert with its first temporary names taken"
    mkdir taken && cd taken || exit 2
    printf 'LIVE\r\n' >live
    cp ../s.m3u in.m3u
    gated_plhost gate Ext 1 convert in.m3u out.m3u 2>err.txt
    pid=$!
    if gate_reached gate $pid "$what"; then
      wine_pid=$(cat gate/reached)
      ln live ".out.m3u.plhost-$wine_pid.tmp"
      for attempt in $(seq 9); do ln live ".out.m3u.plhost-$wine_pid-$attempt.tmp"; done
      gate_release gate
    fi
    wait $pid
    expect_status 0 $? "$what"
    [ "$(cat live)" = $'LIVE\r' ] || fail "convert wrote into a file of another run's temporary name"
    [ "$(stat -c %h live)" = 11 ] || fail "convert removed a file of another run's temporary name"
    expect_same out.m3u in.m3u "$what"
    cd .. && rm -r taken
    # A leftover named with the process id of a running plhost is still
    # told of: a run's own temporary file is held open, sharing nothing, from
    # its making, and written since the run that looks began; a leftover is
    # neither. First a plhost held at its second line (its temporary file
    # made) beside a leftover of its id written an hour ago: a second
    # plhost converting into the folder tells of the leftover, not of the
    # live file. Then a plhost held at its first JEK_PL_Ext call (before it
    # looks) beside a leftover named with its own id (Wine gives the first
    # process of a new server the id of the last one's): it tells of it,
    # leaves it and writes OUT.
    what="a leftover of a running plhost's id"
    mkdir left && cp "$lossless" left/in.m3u
    gated_plhost gate In 2 convert left/in.m3u left/a.m3u 2>err.txt
    pid=$!
    if gate_reached gate $pid "$what"; then
      wine_pid=$(cat gate/reached)
      touch -d '1 hour ago' "left/.old.m3u.plhost-$wine_pid.tmp"
      plhost convert "$lossless" left/b.m3u 2>berr.txt
      expect_status 0 $? "$what"
      grep -Fqx "plhost: 'left/.old.m3u.plhost-$wine_pid.tmp' looks left by a plhost run that was stopped; plhost removes no file it did not make, so it is still there (del \"left/.old.m3u.plhost-$wine_pid.tmp\" removes it)" berr.txt ||
        fail "$what is not told of: $(cat berr.txt)"
      grep -q "a[.]m3u[.]plhost" berr.txt && fail "$what: the running plhost's own file is told of: $(cat berr.txt)"
      gate_release gate
    fi
    wait $pid
    expect_status 0 $? "$what: the running plhost"
    expect_same left/a.m3u "$lossless" "$what: the running plhost"
    what="a leftover named with the very id of the plhost that looks"
    mkdir own && cp "$lossless" own/in.m3u
    gated_plhost gate Ext 1 convert own/in.m3u own/c.m3u 2>err.txt
    pid=$!
    if gate_reached gate $pid "$what"; then
      wine_pid=$(cat gate/reached)
      touch -d '1 hour ago' "own/.c.m3u.plhost-$wine_pid.tmp"
      gate_release gate
    fi
    wait $pid
    expect_status 0 $? "$what"
    grep -Fqx "plhost: 'own/.c.m3u.plhost-$wine_pid.tmp' looks left by a plhost run that was stopped; plhost removes no file it did not make, so it is still there (del \"own/.c.m3u.plhost-$wine_pid.tmp\" removes it)" err.txt ||
      fail "$what is not told of: $(cat err.txt)"
    [ -e "own/.c.m3u.plhost-$wine_pid.tmp" ] || fail "$what was removed"
    expect_same own/c.m3u "$lossless" "$what"
    rm -r left own
    completed=1
    ;;
  vanished)
    # Every message about OUT and the temporary file is true when it is
    # printed. OUT removed, or replaced by a folder, or OUT's folder with the temporary file in it,
    # while the gate holds plhost at its second line (JEK_PL_In's second
    # call); then plhost let go on (it does not put the new text where a
    # file is gone) or stopped by Ctrl-C: nothing says OUT was left as it
    # was, or that the temporary file is still there. A temporary file that
    # its folder keeps from removal (made immutable while plhost is held;
    # root ignores a folder's modes) is told of, by either thread that
    # ends the run on Ctrl-C (the gate deaf to it for the second). An OUT in
    # the pipe namespace, of which nothing can be told, is not said to be
    # left as it was.
    . "$SOURCE/tests/wine/plhost_gate.sh"
    make_playlist 30000 big.m3u
    # (INT-deaf: the gate deaf to Ctrl-C, so that plhost's other thread
    # ends the run.)
    for row in "release out" "INT out" "INT-deaf out" "release folder" "INT folder" \
      "INT-deaf folder" "release made-folder" "INT made-folder" "INT-deaf made-folder"; do
      read -r how gone <<<"$row"
      what="$gone removed while plhost converts, then $how"
      deaf=
      [ "$how" = INT-deaf ] && deaf=1
      rm -rf d && mkdir d && cp "$mixtape" d/out.m3u
      JEK_GATE_DEAF=$deaf gated_plhost gate In 2 convert big.m3u d/out.m3u 2>err.txt
      pid=$!
      if gate_reached gate $pid "$what"; then
        case $gone in
          out) rm d/out.m3u ;;
          folder) rm -r d ;;
          made-folder) rm d/out.m3u && mkdir d/out.m3u ;;
        esac
        if [ "$how" = release ]; then gate_release gate; else kill -s INT $pid; fi
        ended_by_itself $pid "$what"
      fi
      wait $pid
      status=$?
      became="'d/out[.]m3u' not written; its folder no longer exists"
      [ "$gone" = out ] && became="'d/out[.]m3u' not written; it no longer exists [(]another program removed it[)]"
      [ "$gone" = made-folder ] && became="'d/out[.]m3u' not written; another program put a folder in its place"
      if [ "$how" = release ]; then
        expect_status 2 $status "$what"
        grep -Eqx "plhost: 'd/out[.]m3u' is no longer the file it was when plhost began [(]another program replaced, removed or made it[)]; $became" err.txt ||
          fail "$what: $(cat err.txt)"
      else
        expect_status 130 $status "$what"
        expect_one_line err.txt "^plhost: interrupted; $became$" "$what"
      fi
      grep -E 'left as it was|still there' err.txt && fail "$what: a message of a file that is not there"
      if [ "$gone" = made-folder ]; then
        [ -d d/out.m3u ] && [ -z "$(ls -A d/out.m3u)" ] || fail "$what: the folder in OUT's place changed"
      else
        [ -e d/out.m3u ] && fail "$what: OUT was written"
      fi
      expect_no_temporary . "$what"
    done
    keep="chmod a-w"
    unkeep="chmod u+w"
    if [ "$(id -u)" = 0 ]; then
      keep="chattr +i"
      unkeep="chattr -i"
    fi
    # (A folder left immutable could not be removed by the next run.)
    trap '$unkeep k 2>/dev/null' EXIT
    for thread in main other; do
      what="a temporary file its folder keeps, Ctrl-C ended by the $thread thread"
      deaf=
      [ $thread = other ] && deaf=1
      rm -rf k && mkdir k && cp "$mixtape" k/out.m3u
      JEK_GATE_DEAF=$deaf gated_plhost gate In 2 convert big.m3u k/out.m3u 2>err.txt
      pid=$!
      kept=
      if gate_reached gate $pid "$what"; then
        $keep k && kept=1
        kill -s INT $pid
        ended_by_itself $pid "$what"
      fi
      wait $pid
      status=$?
      [ -n "$kept" ] && $unkeep k
      if [ -z "$kept" ]; then
        echo "note: '$keep' fails here; $what is not tried" >&2
        continue
      fi
      expect_status 130 $status "$what"
      temp="k/[.]out[.]m3u[.]plhost-[0-9]+[.]tmp"
      grep -Eqx "plhost: cannot remove this run's temporary file '$temp': .*; it is still there [(]del \"$temp\" removes it[)]" err.txt ||
        fail "$what is not told of: $(cat err.txt)"
      grep -Eqx "plhost: interrupted; 'k/out[.]m3u' left as it was" err.txt || fail "$what: $(cat err.txt)"
      [ "$(wc -l <err.txt)" = 2 ] || fail "$what: $(cat err.txt)"
      [ -n "$(find k -name '.out.m3u.plhost-*.tmp')" ] || fail "$what: the file told of is not there"
      expect_same k/out.m3u "$mixtape" "$what"
    done
    rm -rf k
    for command in convert adapt; do
      plhost $command "$lossless" '\\.\pipe\o.m3u' 2>err.txt
      expect_status 2 $? "$command onto a name in the pipe namespace"
      expect_one_line err.txt "^plhost: cannot replace '.*pipe.*o[.]m3u': .*; no file was changed$" \
        "$command onto a name in the pipe namespace"
    done
    completed=1
    ;;
  devices)
    # Device names, in any case and with any extension, and pipes and
    # devices that are no file: refused at once as IN and as OUT, exit 2,
    # one line, nothing hangs, nothing is written. A run that reads a pipe
    # or a device would wait for ever: ten minutes end it as hanging, far
    # beyond what a run that is refused takes on any machine (a tenth of a
    # second here).
    hang_guard=600
    printf '#EXTM3U\r\nC:\\N\\new.mp3\r\n' >s.m3u
    for name in aux.m3u com1.m3u NUL.m3u Con.M3U lpt9.m3u 'com¹.m3u' 'conin$.m3u' prn.txt.m3u 'aux .m3u'; do
      cp s.m3u "$name"
      timeout "$hang_guard" "${emulator[@]}" "$PLHOST" read "$name" >/dev/null 2>err.txt
      expect_status 2 $? "read of '$name'"
      expect_one_line err.txt "^plhost: '.*' names the Windows device [^ ]+ [(]Windows keeps that name for the device, whatever the extension and the folder[)], not a file$" \
        "read of '$name'"
      timeout "$hang_guard" "${emulator[@]}" "$PLHOST" convert s.m3u "$name" 2>err.txt
      expect_status 2 $? "convert onto '$name'"
      expect_one_line err.txt "^plhost: '.*' names the Windows device .*, not a file; no file was changed$" \
        "convert onto '$name'"
      cmp -s s.m3u "$name" || fail "convert onto '$name' changed it"
      rm -f "$name"
    done
    mkfifo fifo.m3u
    timeout "$hang_guard" "${emulator[@]}" "$PLHOST" read fifo.m3u 2>err.txt
    expect_status 2 $? "read of a fifo"
    expect_one_line err.txt "^plhost: 'fifo[.]m3u' is a pipe, not a playlist file$" "read of a fifo"
    timeout "$hang_guard" "${emulator[@]}" "$PLHOST" convert s.m3u fifo.m3u 2>err.txt
    expect_status 2 $? "convert onto a fifo"
    expect_one_line err.txt "^plhost: 'fifo[.]m3u' is a pipe; it cannot be replaced by a playlist, and was left as it is$" \
      "convert onto a fifo"
    printf '#EXTM3U\r\n' | timeout "$hang_guard" "${emulator[@]}" "$PLHOST" read /dev/stdin 2>err.txt
    expect_status 2 "${PIPESTATUS[1]}" "read of /dev/stdin, a pipe"
    # (Wine shows the pipe behind /dev/stdin as a device.)
    expect_one_line err.txt "^plhost: '/dev/stdin' is (a pipe|a device), not a playlist file$" "read of /dev/stdin, a pipe"
    timeout "$hang_guard" "${emulator[@]}" "$PLHOST" adapt s.m3u /dev/null 2>err.txt
    expect_status 2 $? "convert onto a device"
    expect_one_line err.txt "^plhost: '/dev/null' is a device; it cannot be replaced by a playlist, and was left as it is$" \
      "convert onto a device"
    expect_no_temporary . "devices"
    completed=1
    ;;
  changed_input)
    # IN cut short or grown while it is read: exit 1, one line that says
    # so, OUT as it was. The change comes while the gate holds plhost at
    # the second line (JEK_PL_In's second call) of the first of IN's three
    # blocks, once plhost has taken IN's size and time at the open; then
    # the gate lets it read on. Cut short, IN ends inside its second block.
    . "$SOURCE/tests/wine/plhost_gate.sh"
    # change_while_read CHANGE WHAT ARGUMENT...: plhost ARGUMENT... (standard
    # error in err.txt, standard output in out.txt) with IN, big.m3u, made
    # again from big.copy and changed as CHANGE says (shrink, grow) while
    # it is held; its exit status.
    change_while_read() {
      local change=$1 what=$2 pid
      shift 2
      cp big.copy big.m3u
      gated_plhost gate In 2 "$@" >out.txt 2>err.txt
      pid=$!
      if gate_reached gate $pid "$what"; then
        case $change in
          shrink) truncate -s 1500K big.m3u ;;
          grow) head -c 1M big.copy >>big.m3u ;;
          # Other bytes of the same size, the time of writing put back (as
          # cp -p and rsync -t do).
          rewrite) touch -r big.m3u big.time && tr k K <big.copy >big.other &&
            cat big.other >big.m3u && touch -r big.time big.m3u ;;
        esac
        gate_release gate
      fi
      wait $pid
    }
    make_playlist 30000 big.m3u
    cp big.m3u big.copy
    cp "$mixtape" out.m3u
    opened=$(stat -c %s big.copy)
    for change in "shrink 1536000" "grow $((opened + 1048576))"; do
      read -r change at_end <<<"$change"
      what="convert of an IN that changes ($change)"
      change_while_read $change "$what" convert big.m3u out.m3u
      expect_status 1 $? "$what"
      expect_one_line err.txt "^plhost: 'big[.]m3u' changed while plhost read it [(]$opened bytes when it was opened, $at_end at the end[)]; 'out[.]m3u' left as it was$" \
        "$what"
      expect_same out.m3u "$mixtape" "$what"
    done
    what="convert of an IN rewritten to its size and time of writing"
    change_while_read rewrite "$what" convert big.m3u out.m3u
    expect_status 1 $? "$what"
    expect_one_line err.txt "^plhost: 'big[.]m3u' changed while plhost read it [(]another program changed it, its name or its attributes after plhost opened it: its time of last change moved[)]; 'out[.]m3u' left as it was$" \
      "$what"
    expect_same out.m3u "$mixtape" "$what"
    change_while_read shrink "read of an IN that shrinks" read --json big.m3u
    expect_status 1 $? "read of an IN that shrinks"
    grep -Eq "^plhost: 'big[.]m3u' changed while plhost read it [(]" err.txt ||
      fail "read of an IN that shrinks does not say so: $(cat err.txt)"
    expect_no_temporary . "changed input"
    completed=1
    ;;
  late_interruption)
    # Ctrl-C while the plug-in writes the last piece of the text (the gate
    # holds JEK_PL_OutSave's first call, the only one for a short playlist,
    # and lets it go once plhost's handler ran): adapt and convert keep OUT
    # as it was, write says it was interrupted; exit status 130 each.
    . "$SOURCE/tests/wine/plhost_gate.sh"
    printf 'a.mp3\n' >in.m3u8
    printf '1\tt\tC:\\a.mp3\n' >entries.tsv
    for run in "adapt --force in.m3u8 out.m3u" "convert --force $lossless out.m3u" "write"; do
      what="Ctrl-C at the last piece of $run"
      cp "$mixtape" out.m3u
      rm -rf gate && mkdir gate
      # Started here rather than by gated_plhost, so that standard input is
      # the entries (a command put in the background reads /dev/null).
      # shellcheck disable=SC2086
      JEK_GATE_DIR=gate JEK_GATE_EXPORT=OutSave JEK_GATE_CALL=1 \
        "${emulator[@]}" "$PLHOST" --plugin "$GATE" $run <entries.tsv >text.txt 2>err.txt &
      pid=$!
      gate_reached gate $pid "$what" && kill -s INT $pid
      wait $pid
      expect_status 130 $? "$what"
      # What was read is told before; the last line tells the end.
      case $run in
        write) last="plhost: interrupted" ;;
        *) last="plhost: interrupted; 'out.m3u' left as it was" ;;
      esac
      [ "$(tail -n 1 err.txt)" = "$last" ] || fail "$what: standard error ends otherwise: $(cat err.txt)"
      expect_same out.m3u "$mixtape" "$what"
    done
    expect_no_temporary . "late interruption"
    # OUT made read-only, or given a second name, while the plug-in writes
    # the text: refused at the end as it is at the start, OUT left as it was.
    printf '#EXTM3U\r\nC:\\a.mp3\r\n' >in.m3u
    for change in read-only linked; do
      what="convert onto an OUT $change while plhost runs"
      rm -f out.m3u second.m3u && cp "$mixtape" out.m3u
      gated_plhost gate OutSave 1 convert --force in.m3u out.m3u 2>err.txt
      pid=$!
      if gate_reached gate $pid "$what"; then
        if [ $change = read-only ]; then chmod a-w out.m3u; else ln out.m3u second.m3u; fi
        gate_release gate
      fi
      wait $pid
      expect_status 2 $? "$what"
      case $change in
        read-only) reason="was made read-only while plhost ran" ;;
        linked) reason="was given 2 names [(]hard links[)] while plhost ran, which replacing it would part" ;;
      esac
      tail -n 1 err.txt | grep -Eq "^plhost: 'out[.]m3u' $reason; 'out[.]m3u' left as it was$" ||
        fail "$what: standard error ends otherwise: $(cat err.txt)"
      expect_same out.m3u "$mixtape" "$what"
      chmod u+w out.m3u
    done
    expect_no_temporary . "OUT changed while plhost runs"
    # A plug-in without a version resource (the gate has none): info shows
    # its texts all the same and says, naming the file, what it could not
    # read; exit status 1.
    plhost --plugin "$GATE" info >info.txt 2>err.txt
    expect_status 1 $? "info of a plug-in without a version resource"
    grep -q '^description: ' info.txt || fail "info of a plug-in without a version resource shows no texts"
    expect_one_line err.txt "^plhost: cannot read the version of the plug-in '.*gate_plugin[.]dll': the file has no version resource$" \
      "info of a plug-in without a version resource"
    completed=1
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
# A case that stopped on a fault of this script never gets here.
[ "${completed:-}" = 1 ] || { echo "FAIL: the case $case_name stopped before its end" >&2; exit 2; }
[ $failures = 0 ] || exit 1
