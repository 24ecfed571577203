#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""plhost_collection_invariant.py [--seed S] [--cases N] [--jobs J,...]:
plhost's promise about files (plhost_file_invariant.py) over a collection,
`convert --into` and `adapt --into` of generated playlists in nested
folders, while something happens in the middle of the run.

Each case, drawn from a generator seeded with its own seed, makes a few
playlists (names in nested folders, some not ASCII; sizes; for some an OUT
that exists already; --force or not; convert or adapt) and holds the run at
JEK_PL_In's call k of one of them, file f (the gate plug-in, gate_plugin.cpp:
f is the only playlist of the case with k lines or more, so no other file
is held), then one event, by the case's seed:
  - "change": one IN, drawn, is changed (lines added or cut) while the run
    is held: f, which plhost is reading, or another one, done or to come;
  - "kill": the workers that run a file are killed, f's among them (not
    one that plhost is still starting);
  - "interrupt": Ctrl-C, with f in a plug-in call that never returns;
and lets the run go on (--event says which; all, by default, takes them by
turns). The same case runs with each --jobs J (1 and 3
unless told); no verdict rests on how far the other workers got: the
checks hold for every order the workers can run in, and with one worker the
order is known (largest first) and checked exactly.

After each run:
  - every IN holds its bytes (those it was changed to, for the one changed);
  - every OUT is the whole text that plhost's run of that one file gives
    (run on its own beforehand, as `COMMAND IN OUT`, with the same names,
    options and old OUT), or exactly what it was (absent when it was absent),
    as the file's outcome says;
  - no temporary file is left, beside the OUTs or in Wine's TEMP folder
    (the runs of each --event have a Wine prefix of their own, the emulator's
    with "-collection-EVENT" after it, so that no other test's plhost shares
    the folder), but the one a killed worker leaves
    beside the OUT of the file it was writing, which cannot be removed by
    a process that is gone;
  - each file's messages are those of its own run, prefixed by `[IN] `, when
    the event did not touch it; the file held says what became of it;
  - the report's counts and the exit status (the worst of the files', 130
    after Ctrl-C, the files not done named) are true.

The environment gives EMULATOR, PLHOST, GATE, SOURCE and SCRATCH as for
plhost_file_invariant.py. Each failure prints the command that replays it
alone. Exits 1 when a case broke the invariant.
"""
import argparse
import ntpath
import os
import random
import re
import shutil
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plhost_file_invariant as single  # noqa: E402

SCRATCH = os.environ["SCRATCH"]
# Each event's runs have a Wine prefix of their own (main sets PREFIX), so
# that its TEMP folder holds no other test's files.
PREFIX = None
OLD = b"#EXTM3U\r\nC:\\old\\kept.mp3\r\n"
EVENTS = ["change", "kill", "interrupt"]
FOLDERS = ["", "rock", "rock\\live", "jazz", "\xe9t\xe9", "\u041f\u043b\\deep\\er"]
STEMS = ["list", "mix", "caf\xe9", "\u043f\u0435\u0441\u043d\u0438", "road trip", "a.b"]
ENTRIES = re.compile(rb"^plhost: [^\n]*: (?:(\d+) lines? taken as (?:entries|an entry)|"
                     rb"\d+ local media lines?, (\d+) entr)", re.M)
LEFTOVER = re.compile(r"^plhost: '(.*)' looks left by a plhost run that was stopped")
REPORT = re.compile(r"^plhost: (\d+) files?: (\d+) done, (\d+) with lines lost, (\d+) refused"
                    r"(?:, (\d+) not done)?; (\d+) entr(?:y|ies), (\d+) lines? that")


def a_line(rng, number):
    """One line of a playlist: a path the plug-in takes (most), an #EXTINF:
    line, a forward-slash path or a comment, which convert reports."""
    kind = rng.random()
    if kind < 0.25:
        return "#EXTINF:%d,Artist %d - Title %d" % (rng.randrange(-1, 900), number % 7, number)
    if kind < 0.3:
        return "Music/forward/%d.mp3" % number
    if kind < 0.33:
        return "# a comment %d" % number
    return "C:\\Music\\Artist %d\\%02d Track %d.mp3" % (number % 13, number % 20, number)


def playlist(rng, lines, paths, padding):
    """A playlist of `lines` lines, the first #EXTM3U, and among them at least
    `paths` path lines, so that JEK_PL_In is called at most `lines` times and
    at least `paths` times (convert calls it for every line, adapt for the
    lines it keeps); the characters of `padding` in its last path make it
    larger in bytes without more lines, so that the largest file is not
    always the one held."""
    text = ["#EXTM3U"]
    while len(text) < lines - 1 or sum(t.startswith("C:") for t in text) < paths - 1:
        text.append(a_line(rng, len(text)))
    if lines > 1 or paths > 0:
        text.append("C:\\Music\\%s.mp3" % ("p" * padding))
    return ("\r\n".join(text) + "\r\n").encode("cp1252")


class Case:
    def __init__(self, seed, event):
        # Other playlists for each event from the same seed.
        rng = random.Random("%s %d" % (event, seed))
        self.seed = seed
        self.event = event
        self.command = rng.choice(["convert", "adapt"])
        self.force = rng.random() < 0.5
        self.k = rng.randrange(8, 40)
        count = rng.randrange(3, 7)
        self.held = rng.randrange(count)
        names = set()
        self.files = []  # (IN below lib, as Windows writes it; its bytes; OUT's old bytes or None)
        while len(self.files) < count:
            extension = rng.choice([".m3u", ".M3U", ".m3u8"] if self.command == "adapt" else
                                   [".m3u", ".M3U"])
            folder = rng.choice(FOLDERS)
            name = (folder + "\\" if folder else "") + rng.choice(STEMS) + \
                "%d" % len(self.files) + extension
            if name.lower() in names:
                continue
            names.add(name.lower())
            index = len(self.files)
            padding = rng.choice([0, rng.randrange(500, 4000)])
            if index == self.held:
                data = playlist(rng, 1, rng.randrange(self.k, self.k + 40), padding)
            else:
                data = playlist(rng, rng.randrange(1, self.k), 0, padding)
            self.files.append((name, data, OLD if rng.random() < 0.4 else None))
        # The change: which file, and how (lines added at the end, or the
        # file cut after its first line).
        self.changed = self.held if rng.random() < 0.35 else rng.randrange(count)
        self.grow = rng.random() < 0.5

    def changed_bytes(self):
        data = self.files[self.changed][1]
        if self.grow:
            return data + b"C:\\Music\\added one.mp3\r\nC:\\Music\\added two.mp3\r\n"
        return data[:data.index(b"\r\n") + 2]

    def __str__(self):
        return "%s%s, %s at JEK_PL_In call %d of %r; files %s" % (
            self.command, " --force" if self.force else "", self.event, self.k,
            self.files[self.held][0],
            ", ".join("%r (%d bytes%s)" % (n, len(d), ", OUT exists" if o else "")
                      for n, d, o in self.files))


def in_name(name):
    return "lib\\" + name


def out_name(name):
    stem, _ = os.path.splitext(name)
    return "out\\" + stem + ".m3u"


def unix(windows_name):
    return windows_name.replace("\\", "/")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def plhost(args, cwd, env=None):
    emulator = [single.EMULATOR[0], PREFIX] + single.EMULATOR[2:]
    return single.subprocess.Popen(emulator + [single.PLHOST] + args, cwd=cwd, env=env,
                                   stdout=single.subprocess.PIPE,
                                   stderr=single.subprocess.PIPE,
                                   stdin=single.subprocess.DEVNULL)


class Single:
    """What plhost's run of one file gives: exit status, OUT, messages."""

    def __init__(self, status, out, err):
        self.status, self.out, self.err = status, out, err
        # The entries read, which the report counts whether OUT was written
        # or not.
        taken = ENTRIES.search(err)
        self.entries = int(taken.group(1) or taken.group(2)) if taken else 0
        # The lines that gave no entry or were left out: one report each.
        self.lost = len(set(re.findall(rb"^[^\n]*?:(\d+): ", err, re.M)))


def single_run(case, folder, name, data):
    """The run of the one file `name` holding `data`, in a folder of its own
    with the case's names and old OUT."""
    shutil.rmtree(folder, ignore_errors=True)
    write(os.path.join(folder, unix(in_name(name))), data)
    old = dict((n, o) for n, _, o in case.files)[name]
    out = os.path.join(folder, unix(out_name(name)))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if old is not None:
        write(out, old)
    args = [case.command] + (["--force"] if case.force else []) + [in_name(name), out_name(name)]
    status, _, err = single.finish(plhost(args, folder))
    if status not in (0, 1, 2):
        raise RuntimeError("the run of %r alone ended with %s: %r" % (name, status, err))
    return Single(status, read(out), err)


def own_gate(folder):
    """A copy of the gate plug-in (and the plug-in beside it) that only this
    run loads, so that its workers are known by its path."""
    os.makedirs(folder)
    for source in (os.environ["GATE"], os.path.join(os.path.dirname(os.environ["GATE"]),
                                                    "JEK_PL_M3U.dll")):
        shutil.copy(source, folder)
    return os.path.join(folder, "gate_plugin.dll")


def workers_of(gate_dll, loaded=False):
    """The process ids of the workers that run with `gate_dll`; with
    `loaded`, only those that have it loaded (so started and running a
    file: not one that plhost is still starting)."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        if b"--worker" not in cmdline or os.fsencode(gate_dll) not in cmdline:
            continue
        if loaded:
            try:
                with open("/proc/%s/maps" % pid, "rb") as f:
                    if os.fsencode(gate_dll) not in f.read():
                        continue
            except OSError:
                continue
        found.append(int(pid))
    return found


def temp_files(folder):
    """plhost's temporary files below `folder`."""
    left = []
    for root, _, names in os.walk(folder):
        left += [os.path.join(root, n) for n in names
                 if ".plhost-" in n and n.endswith(".tmp") or
                 n.startswith("plhost-") and n.endswith(".tmp")]
    return left


def wine_temp():
    return os.path.join(PREFIX, "drive_c", "users")


def grouped(err):
    """The messages of a collection by file (`[IN] ` taken off), and the
    report's own lines."""
    groups, report = {}, []
    for line in err.decode("utf-8", "replace").split("\n"):
        if line.startswith("["):
            name, _, rest = line[1:].partition("] ")
            groups.setdefault(name, []).append(rest)
        elif line:
            report.append(line)
    return groups, report


def lines_of(err):
    return [line for line in err.decode("utf-8", "replace").split("\n") if line]


def run_case(case, jobs, folder, singles):
    """Runs `case` with `jobs` workers in `folder`; what broke the invariant."""
    os.makedirs(folder)
    for name, data, old in case.files:
        write(os.path.join(folder, unix(in_name(name))), data)
        if old is not None:
            write(os.path.join(folder, unix(out_name(name))), old)
    gate_dll = own_gate(os.path.join(folder, "own_gate"))
    os.makedirs(os.path.join(folder, "gate"))
    env = dict(os.environ, JEK_GATE_DIR="gate", JEK_GATE_EXPORT="In", JEK_GATE_CALL=str(case.k))
    if case.event == "interrupt":
        env["JEK_GATE_DEAF"] = "1"
    args = ["--plugin", gate_dll, case.command, "--jobs", str(jobs), "--into", "out"] + \
        (["--force"] if case.force else []) + ["lib"]
    held_name = case.files[case.held][0]
    temp_before = set(temp_files(wine_temp()))
    process = plhost(args, folder, env)
    if not single.held(process, os.path.join(folder, "gate")):
        process.kill()
        process.communicate()
        return ["the run was never held at its gate"]
    # The changed IN's bytes, as the run leaves them.
    contents = dict((n, d) for n, d, _ in case.files)
    if case.event == "change":
        changed_name = case.files[case.changed][0]
        contents[changed_name] = case.changed_bytes()
        write(os.path.join(folder, unix(in_name(changed_name))), contents[changed_name])
        with open(os.path.join(folder, "gate", "go"), "wb"):
            pass
    elif case.event == "kill":
        # f is held: the workers that run a file are killed where they are,
        # f's among them. No other file comes to the gate, which is never
        # released.
        for pid in workers_of(gate_dll, loaded=True):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    else:
        process.send_signal(signal.SIGINT)
    status, out, err = single.finish(process)
    if status is None:
        return ["no answer within %d s" % single.TIME_LIMIT]
    # Wine's server closes what plhost's process still held (the killed
    # workers' ends of their temporary files among them, which go on their
    # last close) when it takes the end of that process, which may come
    # after the process is gone; it takes it before the requests of a
    # process that starts after that, so that when this one ends, what is
    # in the folders is what plhost left.
    single.finish(plhost(["--version"], folder))
    problems = []
    single.check_messages(err, problems)
    if out:
        problems.append("convert --into wrote on standard output: %r" % out[:200])

    # Every IN as it is meant to be.
    for name, data in contents.items():
        if read(os.path.join(folder, unix(in_name(name)))) != data:
            problems.append("IN %r changed" % name)

    groups, report = grouped(err)
    # The order the files are handed out in with one worker: the largest
    # first (only the sizes of the files at the start count).
    by_size = sorted(range(len(case.files)), key=lambda i: -len(case.files[i][1]))
    before_held = set(by_size[:by_size.index(case.held)])
    outcome = {}  # name: (status, entries, lines lost) for the report
    allowed_temp = []
    # After a kill, a later file into the same folder tells the leftover of
    # the killed worker: that line is the file's own, not its run's.
    told = []
    if case.event == "kill":
        for name in groups:
            for message in groups[name]:
                m = LEFTOVER.match(message)
                if m:
                    told.append(m.group(1))
            groups[name] = [m for m in groups[name] if not LEFTOVER.match(m)]
    for index, (name, data, old) in enumerate(case.files):
        what = "%s: %r" % (case.event, name)
        now = read(os.path.join(folder, unix(out_name(name))))
        said = groups.get(in_name(name), [])
        alone = singles[name]
        if case.event == "change" and name == changed_name:
            alone_changed = singles[(name, "changed")]
            changed_while_read = any("changed while plhost read it" in m for m in said)
            if changed_while_read:
                if now != old:
                    problems.append("%s: says IN changed while read, but OUT is not as it was"
                                    % what)
                outcome[name] = (1, None, None)
            elif now == alone.out and said == lines_of(alone.err):
                outcome[name] = (alone.status, alone.entries, alone.lost)
            elif now == alone_changed.out and said == lines_of(alone_changed.err):
                outcome[name] = (alone_changed.status, alone_changed.entries, alone_changed.lost)
            else:
                problems.append("%s: OUT and messages are those of no run of IN, before or "
                                "after the change: %r" % (what, said))
                continue
            expected = None
            if jobs == 1 or index == case.held:
                # The file held is being read when IN changes; with one
                # worker, the others are done or not begun.
                expected = "read" if index == case.held else \
                    "before" if index in before_held else "after"
            if expected == "read" and not changed_while_read:
                problems.append("%s: the change while plhost read IN is not told: %r"
                                % (what, said))
            if expected == "before" and now != alone.out:
                problems.append("%s: done before the change, but OUT is not the old IN's text"
                                % what)
            if expected == "after" and now != alone_changed.out:
                problems.append("%s: begun after the change, but OUT is not the new IN's text"
                                % what)
            continue
        if index == case.held and case.event == "kill":
            # (A worker killed by a signal shows no exit status under Wine,
            # and plhost says so; another end gives its status.)
            ended = [m for m in said if m.startswith((
                "plhost: its worker process ended before it was done (exit status ",
                "plhost: its worker process ended before it was done, with no report of it"))]
            if not ended:
                problems.append("%s: the killed worker's file is not told: %r" % (what, said))
            if now != old:
                problems.append("%s: the killed worker's OUT is not as it was" % what)
            allowed_temp.append(out_name(name))
            outcome[name] = (2, None, None)
            continue
        if case.event == "kill" and jobs > 1 and any(
                m.startswith("plhost: its worker process ended before it was done") for m in said):
            # Another worker, killed with f's, in the middle of this file:
            # perhaps after it put OUT in place, before it told plhost.
            if now not in (old, alone.out):
                problems.append("%s: a killed worker's OUT is neither as it was nor its whole "
                                "text" % what)
            allowed_temp.append(out_name(name))
            outcome[name] = (2, None, None)
            continue
        if case.event == "interrupt":
            interrupted = [m for m in said if m.startswith("plhost: interrupted")]
            not_done = "'%s'" % in_name(name) in (report[-1] if report else "")
            if index == case.held or (jobs == 1 and index not in before_held):
                must = "not done"
            elif jobs == 1:
                must = "done"
            else:
                must = None  # done or not, as far as its worker got
            if must == "not done" and not not_done:
                problems.append("%s: not named among the files not done" % what)
            if must == "done" and not_done:
                problems.append("%s: done before Ctrl-C, but named not done" % what)
            if index == case.held and not interrupted:
                problems.append("%s: the file held does not say it was interrupted: %r"
                                % (what, said))
            if not_done:
                if now not in (old, alone.out):
                    problems.append("%s: not done, OUT neither as it was nor its whole text"
                                    % what)
                # A bare "plhost: interrupted" may come after OUT was put in
                # place; "not written" and "left as it was" say it was not.
                kept = [m for m in interrupted if m.endswith(" not written") or
                        m.endswith(" left as it was")]
                if kept and now != old:
                    problems.append("%s: says %r, but OUT changed" % (what, kept[0]))
                if index != case.held and jobs == 1 and said:
                    problems.append("%s: never begun, but it says %r" % (what, said))
                outcome[name] = (130, None, None)
                continue
        if now != alone.out:
            problems.append("%s: OUT is not the text of the file's own run" % what)
        if said != lines_of(alone.err):
            problems.append("%s: the messages %r, where the file's own run says %r"
                            % (what, said, lines_of(alone.err)))
        outcome[name] = (alone.status, alone.entries, alone.lost)

    # The files named are the case's.
    for name in groups:
        if name not in [in_name(n) for n, _, _ in case.files]:
            problems.append("messages of a file that is not in the collection: %r" % name)
    # Temporary files: none but those of the killed.
    left = [os.path.relpath(p, folder).replace("/", "\\") for p in temp_files(folder)]
    for path in left:
        if not any(ntpath.dirname(path) == ntpath.dirname(o) and
                   ntpath.basename(path).startswith("." + ntpath.basename(o) + ".plhost-")
                   for o in allowed_temp):
            problems.append("a temporary file left: %r" % path)
    for path in told:
        if path not in left:
            problems.append("told of a leftover %r that is not there" % path)
    temp_after = set(temp_files(wine_temp())) - temp_before
    if temp_after:
        problems.append("temporary files left in Wine's TEMP folder: %r" % sorted(temp_after))
    if workers_of(gate_dll):
        problems.append("a worker still runs after plhost ended")

    # The report and the exit status.
    statuses = [s for s, _, _ in outcome.values()]
    worst = max(statuses) if len(outcome) == len(case.files) else None
    if worst is not None and status != worst:
        problems.append("exit status %d, where the worst of the files' is %d" % (status, worst))
    counts = [REPORT.match(line) for line in report]
    counts = [m for m in counts if m]
    if len(counts) != 1:
        problems.append("no one report line: %r" % report)
    elif len(outcome) == len(case.files):
        got = [int(g or 0) for g in counts[0].groups()]
        want = [len(case.files), statuses.count(0), statuses.count(1), statuses.count(2),
                statuses.count(130)]
        if got[:5] != want:
            problems.append("the report counts %r files (all, done, lines lost, refused, not "
                            "done), where %r" % (got[:5], want))
        # The entries and lines lost of the files whose run is known; a file
        # not done adds what its worker read before it stopped, if it told.
        known = [o for o in outcome.values() if o[0] != 130]
        if all(e is not None for _, e, _ in known):
            want = [sum(e for _, e, _ in known), sum(lo for _, _, lo in known)]
            if got[5:] != want if len(known) == len(outcome) else \
                    got[5] < want[0] or got[6] < want[1]:
                problems.append("the report counts %r entries and lines lost, where %r%s"
                                % (got[5:], want, "" if len(known) == len(outcome) else
                                   " and those of the files not done"))
    if case.event == "interrupt" and status != 130:
        problems.append("exit status %d after Ctrl-C" % status)
    if case.event == "interrupt" and not (report and report[-1].startswith(
            "plhost: interrupted; not done: ")):
        problems.append("the files not done are not named: %r" % report)
    if problems:
        problems.append("exit status %d, standard error:\n    " % status +
                        "\n    ".join(lines_of(err)))
    return problems


def check_case(case, scratch, jobs_list):
    folder = os.path.join(scratch, "case%d" % case.seed)
    singles = {}
    for name, data, _ in case.files:
        singles[name] = single_run(case, os.path.join(folder, "alone"), name, data)
    if case.event == "change":
        name = case.files[case.changed][0]
        singles[(name, "changed")] = single_run(case, os.path.join(folder, "alone"), name,
                                                case.changed_bytes())
    problems = []
    for jobs in jobs_list:
        problems += ["--jobs %d: %s" % (jobs, p)
                     for p in run_case(case, jobs, os.path.join(folder, "jobs%d" % jobs), singles)]
    return problems


def main():
    parser = argparse.ArgumentParser(
        description="plhost's file invariant over collections, with an IN changed, the "
        "workers killed or Ctrl-C in the middle of the run")
    parser.add_argument("--seed", type=int, default=1,
                        help="the first case's seed (default 1: the same cases on every run)")
    parser.add_argument("--cases", type=int, default=12, help="cases (default 12)")
    parser.add_argument("--event", choices=EVENTS + ["all"], default="all",
                        help="what happens while the run is held (default all: %s by turns, "
                        "from the first seed)" % ", ".join(EVENTS))
    parser.add_argument("--jobs", default="1,3",
                        help="the numbers of workers each case runs with (default 1,3)")
    options = parser.parse_args()
    global PREFIX
    PREFIX = single.EMULATOR[1] + "-collection-" + options.event
    jobs_list = [int(j) for j in options.jobs.split(",")]
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    failures = 0
    seeds = range(options.seed, options.seed + options.cases)
    for seed in seeds:
        event = options.event if options.event != "all" else \
            EVENTS[(seed - options.seed) % len(EVENTS)]
        case = Case(seed, event)
        problems = check_case(case, SCRATCH, jobs_list)
        if problems:
            failures += 1
            print("FAIL case of seed %d (%s):\n  %s" % (seed, case, "\n  ".join(problems)))
            print("  replay: " + single.replay_command(
                ["--seed", str(seed), "--cases", "1", "--event", event, "--jobs", options.jobs],
                __file__))
    ran = "%d cases (seeds %d to %d, --event %s, --jobs %s)" % (
        len(seeds), seeds[0], seeds[-1], options.event, options.jobs) if seeds else "no case"
    if failures:
        print("%d of %s broke the invariant (each replay line above runs one alone)"
              % (failures, ran))
        return 1
    print("%s kept the invariant" % ran)
    return 0


if __name__ == "__main__":
    sys.exit(main())
