#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""plhost_file_invariant.py [--seed S] [--cases N] [--fixed NAMES]: plhost's
promise about files, checked on generated cases rather than on a list.

The invariant, for every run of read, convert and adapt:
  - IN is unchanged;
  - OUT is either the whole new text or byte for byte what it was (absent
    when it was absent);
  - no other file of the folder is created, changed or removed;
  - the exit status is 0, 1 or 2 (no crash), and comes within the time limit
    (no hang);
  - every message is true: standard error carries no raw control character
    but line feeds, "'OUT' left as it was" and "not written" hold, exit
    status 0 of convert means OUT is the new text, and a file named like a
    stopped run's temporary file is told of and left where it is.

Each generated case draws, from a generator seeded with the case's own seed,
the command, the names of IN, OUT and of other files in the folder (names
that differ only in case, ASCII and not; bytes that are not UTF-8, which Wine
shows as U+FFFD; device names in any case with any extension; trailing full
stops and blanks; names shaped like plhost's own temporary files; names
shaped like 8.3 short names, which Wine does not make; names with a colon, a
data stream on Windows, which are refused), whether OUT exists and what it
holds. The cases are those of seeds S, S + 1, ...,
S + N - 1: by default S = 1 and N = 24, the same cases on every run
(ctest's plhost.file_invariant); scripts/fresh-seeds.sh passes other seeds.
Then the fixed checks (--fixed, all three unless told): two runs at the same
time onto one OUT, one of them under a second Wine prefix, which cannot see
the other's process ("concurrent"), an IN that shrinks while it is read
("shrinking"), and Ctrl-C during a plug-in call that never returns, at a
command and a line drawn from seed S ("never_returning"). Each failure
prints the command that replays it alone, with the environment it needs.

The environment gives EMULATOR (the Wine runner and its prefix, joined with
'|'), PLHOST (plhost.exe), SOURCE (the repository) and SCRATCH (a folder of
the suite's own). Exits 1 when a case broke the invariant.
"""
import argparse
import os
import random
import shlex
import shutil
import subprocess
import sys
import time

# Seconds a run of plhost may take before it counts as a hang: a guard only.
# A run takes well under a second here, but the first run under the second
# Wine prefix waits while that prefix is made, which can take a minute on a
# slow or loaded machine.
TIME_LIMIT = 300
EMULATOR = os.environ["EMULATOR"].split("|")
PLHOST = os.environ["PLHOST"]
SOURCE = os.environ["SOURCE"]
SCRATCH = os.environ["SCRATCH"]
GOLDEN = os.path.join(SOURCE, "tests", "wine", "golden")

# A playlist that converts to itself, losing nothing: convert replaces an
# existing OUT with it and exits with 0.
with open(os.path.join(GOLDEN, "mixtape.converted.m3u"), "rb") as f:
    LOSSLESS = f.read()
OLD = b"#EXTM3U\r\nC:\\old\\kept.mp3\r\n"

STEMS = [b"list", b"Mix", b"\xc3\xa9t\xc3\xa9", b"\xd0\x9f\xd0\xbb", b"a\xff", b"a\xfe",
         b"o\xef\xbf\xbd", b"longplaylistname", b"LONGPL~1", b"longpl~1"]
# A colon and what follows it: on Windows a data stream of the file before
# it, a name of no file of its own.
STREAMS = [b":s.m3u", b"::$DATA", b":x"]
DEVICES = [b"aux", b"Con", b"nul", b"PRN", b"com1", b"LPT9", b"com\xc2\xb9", b"lpt\xc2\xb3",
           b"conin$", b"Nul.txt", b"aux "]
ENDINGS = [b".m3u", b".m3u", b".M3U", b".m3u.", b".m3u ", b".m3u.."]


def run(args, cwd, prefix=None, stdin=None):
    emulator = list(EMULATOR)
    if prefix:
        emulator[1] = prefix
    started = subprocess.Popen(emulator + [PLHOST] + args, cwd=cwd, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    return started


def finish(process):
    try:
        out, err = process.communicate(timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None, b"", b""
    return process.returncode, out, err


def swap_case(name, rng):
    out = bytearray(name)
    for i, c in enumerate(out):
        if 0x61 <= c <= 0x7A or 0x41 <= c <= 0x5A:
            if rng.random() < 0.5:
                out[i] = c ^ 0x20
    # é and É: C3 A9 and C3 89.
    return bytes(out).replace(b"\xc3\xa9", b"\xc3\x89") if rng.random() < 0.5 else bytes(out)


def a_name(rng):
    kind = rng.random()
    if kind < 0.15:
        return rng.choice(DEVICES) + rng.choice([b".m3u", b".M3U", b"", b".m3u.txt"])
    if kind < 0.25:
        # A process id that Wine never gives (it gives small multiples of
        # four), so that no plhost of another test in the same prefix owns
        # the name while this case runs.
        return b".out.m3u.plhost-%d.tmp" % (4000000000 + 4 * rng.randrange(1000))
    if kind < 0.33:
        return rng.choice(STEMS) + rng.choice(ENDINGS) + rng.choice(STREAMS)
    return rng.choice(STEMS) + rng.choice(ENDINGS)


def a_neighbour(name, rng):
    """A name that Windows may take for `name`: another case, another byte that
    is no UTF-8, or the name without its trailing full stops and blanks."""
    choice = rng.random()
    if choice < 0.4:
        return swap_case(name, rng)
    if choice < 0.7 and (b"\xff" in name or b"\xfe" in name):
        return name.replace(b"\xff", b"\xfd").replace(b"\xfe", b"\xfc")
    return name.rstrip(b". ") or b"x.m3u"


def snapshot(folder):
    files = {}
    for name in os.listdir(os.fsencode(folder)):
        with open(os.path.join(os.fsencode(folder), name), "rb") as f:
            files[name] = f.read()
    return files


def check_messages(err, problems):
    for byte in err:
        if byte < 0x20 and byte != 0x0A:
            problems.append("a raw control character 0x%02X on standard error" % byte)
            return
    if b"\x1b" in err or b"\xc2\x9b" in err:
        problems.append("an escape sequence on standard error")



class Case:
    def __init__(self, number, rng):
        self.number = number
        self.command = rng.choice(["convert", "convert", "adapt", "read"])
        self.out = a_name(rng)
        self.others = [a_name(rng) for _ in range(rng.randrange(0, 3))]
        if rng.random() < 0.6:
            self.others.append(a_neighbour(self.out, rng))
        self.out_exists = rng.random() < 0.6
        self.in_name = rng.choice([b"in.m3u", a_name(rng), self.out])
        self.others = [n for n in dict.fromkeys(self.others) if n not in (self.out, self.in_name)]

    def __str__(self):
        return "%s IN=%r OUT=%r others=%r OUT exists=%s" % (
            self.command, self.in_name, self.out, self.others, self.out_exists)


def check_case(case, folder, expected):
    """Runs `case` in `folder` and returns what broke the invariant."""
    os.makedirs(folder)
    files = {case.in_name: LOSSLESS}
    for name in case.others:
        files[name] = b"OTHER " + name + b"\r\n"
    if case.out_exists and case.out != case.in_name:
        files[case.out] = OLD
    for name, data in files.items():
        with open(os.path.join(os.fsencode(folder), name), "wb") as f:
            f.write(data)
    before = snapshot(folder)
    args = [case.command, os.fsdecode(case.in_name)]
    if case.command != "read":
        args.append(os.fsdecode(case.out))
    status, _, err = finish(run(args, folder))
    after = snapshot(folder)
    problems = []
    if status is None:
        return ["no answer within %d s" % TIME_LIMIT]
    if status not in (0, 1, 2):
        problems.append("exit status %d (a crash?)" % status)
    check_messages(err, problems)
    out = case.out if case.command != "read" else None
    new_text = expected.get(case.command)
    for name in set(before) | set(after):
        if name == out:
            continue
        if before.get(name) != after.get(name):
            what = "created" if name not in before else "removed" if name not in after else "changed"
            problems.append("%r was %s" % (name, what))
    if out is not None:
        old, now = before.get(out), after.get(out)
        if now not in (old, new_text):
            problems.append("OUT %r holds neither its old bytes nor the new text" % out)
        if now != old and status == 2:
            problems.append("exit status 2, but OUT was replaced")
        if now == old and old != new_text and status == 0:
            problems.append("exit status 0, but OUT was not written")
        if (b"left as it was" in err or b"no file was changed" in err) and now != old:
            problems.append("says OUT was left as it was, but it changed")
        if b"' not written" in err and now is not None and old is None:
            problems.append("says OUT was not written, but it was")
    named = [case.in_name] + ([case.out] if out is not None else [])
    if any(b":" in name for name in named) and status != 2:
        problems.append("a name with a colon (a data stream) was not refused: exit status %s"
                        % status)
    for name in before:
        if name.startswith(b".") and b".plhost-" in name and name.endswith(b".tmp"):
            told = b"looks left by a plhost run that was stopped" in err
            # Told by the run that makes a temporary file beside OUT.
            replaced = out is not None and before.get(out) != after.get(out)
            if replaced and not told:
                problems.append("the leftover %r was not told of" % name)
    return problems


def oracle(scratch):
    """The new text of convert and adapt, made by plhost from plain names."""
    folder = os.path.join(scratch, "oracle")
    os.makedirs(folder)
    with open(os.path.join(folder, "in.m3u"), "wb") as f:
        f.write(LOSSLESS)
    expected = {}
    for command in ("convert", "adapt"):
        status, _, err = finish(run([command, "in.m3u", command + ".m3u"], folder))
        if status not in (0, 1):
            sys.exit("the oracle's %s failed (%s): %s" % (command, status, err.decode()))
        with open(os.path.join(folder, command + ".m3u"), "rb") as f:
            expected[command] = f.read()
    return expected


def check_concurrent(folder, second_prefix):
    """Two converts onto one OUT, one inside the other: OUT is one whole text.
    The first is held at the gate with its temporary file open and IN read;
    the second, under a second Wine prefix (which cannot see the first's
    process, so that both may take the same temporary name), runs from start
    to end meanwhile; then the first goes on and replaces OUT too."""
    os.makedirs(folder)
    texts = [LOSSLESS, LOSSLESS.replace(b"#EXTM3U\r\n", b"#EXTM3U\r\nC:\\first\\one.mp3\r\n")]
    for i, text in enumerate(texts):
        with open(os.path.join(folder, "in%d.m3u" % i), "wb") as f:
            f.write(text)
    with open(os.path.join(folder, "out.m3u"), "wb") as f:
        f.write(OLD)
    gate = os.path.join(folder, "gate")
    outer = gated_run(["convert", "--force", "in0.m3u", "out.m3u"], folder, "gate", 2)
    problems = []
    if not held(outer, gate):
        finish(outer)
        return ["the first convert was never held at its gate"]
    inner = finish(run(["convert", "--force", "in1.m3u", "out.m3u"], folder,
                       prefix=second_prefix))
    with open(os.path.join(folder, "out.m3u"), "rb") as f:
        if f.read() not in [OLD, texts[1]]:
            problems.append("OUT is no one whole text after the inner convert")
    with open(os.path.join(gate, "go"), "wb"):
        pass
    for label, (status, _, err) in (("inner", inner), ("outer", finish(outer))):
        if status is None or status not in (0, 1, 2):
            problems.append("%s convert: exit status %s" % (label, status))
        check_messages(err, problems)
    shutil.rmtree(gate)
    with open(os.path.join(folder, "out.m3u"), "rb") as f:
        out = f.read()
    if out not in [OLD] + texts:
        problems.append("OUT is no one whole text")
    left = [n for n in os.listdir(folder) if n.endswith(".tmp")]
    if left:
        problems.append("temporary files left: %r" % left)
    return problems


def gated_run(args, cwd, gate, call, deaf=False):
    """plhost ARGS in `cwd`, run on the gate plug-in (GATE, gate_plugin.cpp),
    which holds it at JEK_PL_In's call number `call` and tells in the folder
    `gate` (relative to `cwd`); with `deaf`, Ctrl-C does not release it."""
    os.makedirs(os.path.join(cwd, gate))
    env = dict(os.environ, JEK_GATE_DIR=gate, JEK_GATE_EXPORT="In", JEK_GATE_CALL=str(call))
    if deaf:
        env["JEK_GATE_DEAF"] = "1"
    return subprocess.Popen(EMULATOR + [PLHOST, "--plugin", os.environ["GATE"]] + args, cwd=cwd,
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL)


def held(process, gate):
    """Whether `process` comes to be held at the gate whose folder is `gate`
    before it ends. Ten minutes only keep a broken gate from hanging the
    run: no verdict rests on how long plhost takes."""
    reached = os.path.join(gate, "reached")
    for _ in range(12000):
        if os.path.exists(reached):
            return True
        if process.poll() is not None:
            break
        time.sleep(0.05)
    return os.path.exists(reached)


def check_shrinking_input(folder):
    """IN cut short while convert reads it: exit 1, said, OUT as it was. The
    gate holds plhost at the second line of IN's first block (of three),
    with IN open and its size taken; IN is cut inside its second block, and
    the gate lets plhost read on."""
    os.makedirs(folder)
    path = os.path.join(folder, "big.m3u")
    with open(path, "wb") as f:
        f.write(b"#EXTM3U\r\n")
        f.write(b"".join(b"C:\\Music\\A %d\\T %06d.mp3\r\n" % (i % 977, i)
                         for i in range(100000)))
    with open(os.path.join(folder, "out.m3u"), "wb") as f:
        f.write(OLD)
    process = gated_run(["convert", "big.m3u", "out.m3u"], folder, "gate", 2)
    if not held(process, os.path.join(folder, "gate")):
        process.kill()
        process.communicate()
        return ["plhost was never held at its gate"]
    os.truncate(path, 1536 * 1024)
    with open(os.path.join(folder, "gate", "go"), "wb"):
        pass
    status, _, err = finish(process)
    problems = []
    if status != 1:
        problems.append("exit status %s, expected 1" % status)
    if b"'big.m3u' changed while plhost read it" not in err:
        problems.append("the change is not told: %r" % err[-300:])
    with open(os.path.join(folder, "out.m3u"), "rb") as f:
        if f.read() != OLD:
            problems.append("OUT was replaced from an IN that changed")
    return problems


def check_never_returning(folder, rng):
    """Ctrl-C (SIGINT) while a plug-in call never returns (the gate deaf to
    it, never released), at a drawn line of a drawn command: plhost ends the
    run by itself, exit status 130, the one line, OUT as it was, no file
    left. It cannot end another way: no verdict rests on time."""
    os.makedirs(folder)
    command = rng.choice(["convert", "adapt", "read"])
    call = rng.randrange(1, 6)
    with open(os.path.join(folder, "in.m3u"), "wb") as f:
        f.write(LOSSLESS)
    with open(os.path.join(folder, "out.m3u"), "wb") as f:
        f.write(OLD)
    args = [command, "in.m3u"] + (["out.m3u"] if command != "read" else [])
    what = "%s held at JEK_PL_In call %d" % (command, call)
    process = gated_run(args, folder, "gate", call, deaf=True)
    if not held(process, os.path.join(folder, "gate")):
        process.kill()
        process.communicate()
        return ["%s: plhost was never held at its gate" % what]
    process.send_signal(2)
    status, _, err = finish(process)
    shutil.rmtree(os.path.join(folder, "gate"))
    problems = []
    if status != 130:
        problems.append("%s: exit status %s, expected 130" % (what, status))
    line = b"plhost: interrupted" + (b"; 'out.m3u' left as it was" if command != "read" else b"")
    if err != line + b"\n":
        problems.append("%s: standard error %r" % (what, err[-300:]))
    if sorted(os.listdir(folder)) != ["in.m3u", "out.m3u"]:
        problems.append("%s: the folder holds %r" % (what, os.listdir(folder)))
    with open(os.path.join(folder, "out.m3u"), "rb") as f:
        if f.read() != OLD:
            problems.append("%s: OUT changed" % what)
    return problems


# Each takes the run's seed S.
FIXED_CHECKS = {
    "concurrent": ("two runs at once, one under a second Wine prefix",
                   lambda seed: check_concurrent(os.path.join(SCRATCH, "concurrent"),
                                                 EMULATOR[1] + "-second")),
    "shrinking": ("IN cut short while read",
                  lambda seed: check_shrinking_input(os.path.join(SCRATCH, "shrinking"))),
    "never_returning": ("Ctrl-C during a plug-in call that never returns",
                        lambda seed: check_never_returning(
                            os.path.join(SCRATCH, "never_returning"), random.Random(seed))),
}


def replay_command(arguments, script=__file__):
    """The shell command that runs `script` (this one unless told) again with
    `arguments`, in the environment it runs in now."""
    environment = ["%s=%s" % (name, shlex.quote(os.environ[name]))
                   for name in ("LC_ALL", "EMULATOR", "PLHOST", "GATE", "SOURCE", "SCRATCH")
                   if name in os.environ]
    return " ".join(environment + ["python3", shlex.quote(os.path.abspath(script))] +
                    [shlex.quote(a) for a in arguments])


def fixed_names(text):
    names = [] if text == "none" else text.split(",")
    unknown = [n for n in names if n not in FIXED_CHECKS]
    if unknown:
        raise argparse.ArgumentTypeError("no fixed check %s (%s, or none)" %
                                         (", ".join(unknown), ", ".join(FIXED_CHECKS)))
    return names


def main():
    parser = argparse.ArgumentParser(
        description="plhost's file invariant on the generated cases of seeds SEED, "
        "SEED + 1, ..., SEED + CASES - 1, then on the fixed checks.")
    parser.add_argument("--seed", type=int, default=1,
                        help="the first case's seed (default 1: the same cases on every run)")
    parser.add_argument("--cases", type=int, default=24, help="generated cases (default 24)")
    parser.add_argument("--fixed", type=fixed_names, default=list(FIXED_CHECKS),
                        help="the fixed checks to run, joined with ',' (default: %s), or none" %
                        ",".join(FIXED_CHECKS))
    options = parser.parse_args()
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    expected = oracle(SCRATCH)
    failures = []
    seeds = range(options.seed, options.seed + options.cases)
    for seed in seeds:
        case = Case(seed, random.Random(seed))
        problems = check_case(case, os.path.join(SCRATCH, "case%d" % seed), expected)
        if problems:
            failures.append(["--seed", str(seed), "--cases", "1", "--fixed", "none"])
            print("FAIL case of seed %d (%s): %s" % (seed, case, "; ".join(problems)))
            print("  replay: " + replay_command(failures[-1]))
    for name in options.fixed:
        label, check = FIXED_CHECKS[name]
        problems = check(options.seed)
        if problems:
            failures.append(["--seed", str(options.seed), "--cases", "0", "--fixed", name])
            print("FAIL %s: %s" % (label, "; ".join(problems)))
            print("  replay: " + replay_command(failures[-1]))
    ran = "%d generated cases%s and %d fixed checks" % (
        len(seeds), " (seeds %d to %d)" % (seeds[0], seeds[-1]) if seeds else "",
        len(options.fixed))
    if failures:
        print("%d of %s broke the invariant (each replay line above runs one alone)" %
              (len(failures), ran))
        return 1
    print("%s kept the invariant" % ran)
    return 0


if __name__ == "__main__":
    sys.exit(main())
