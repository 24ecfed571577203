#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs one case file of tests/wine/cases under the emulator and checks what
the program did: its exit status, standard output, standard error and the
files it left. docs/development.md describes the case files.

    plhost_case.py CONFIG CASE SCRATCH

CONFIG is the JSON file the build writes (the emulator, the source tree, the
version and the path of every program and DLL a case may name), CASE the
case file, SCRATCH the case's own folder: each run makes a new folder
beside it, SCRATCH.XXXXXXXX, so that two runs of one case (two ctest runs of
one build tree) never share one; it is removed when every expectation holds
and kept, and named, when one does not. Exit status 0 when every expectation
holds, 1 when one does not, 2 when the case file is wrong.
"""
import difflib
import json
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SINGLE = ("RUN", "CWD", "STDIN", "EXIT", "STDOUT", "STDERR", "STDOUT-MATCHES",
          "STDERR-MATCHES")
REPEATED = ("COPY", "FILE", "NO-FILE")


class CaseError(Exception):
    """The case file itself is wrong."""


def parse(text):
    """The keys of a case file: one value for each single key, a list for
    each repeated one. A value keeps its spaces but the one after the colon."""
    keys = {key: [] for key in REPEATED}
    for number, line in enumerate(text.split("\n"), 1):
        if not line.strip() or line.startswith("#"):
            continue
        key, colon, value = line.partition(":")
        if not colon or key not in SINGLE + REPEATED:
            raise CaseError(f"line {number}: expected KEY: value, found {line!r}")
        value = value[1:] if value.startswith(" ") else value
        if key in REPEATED:
            keys[key].append(value.strip())
        elif key in keys:
            raise CaseError(f"line {number}: {key} given twice")
        else:
            keys[key] = value
    for key in ("RUN", "EXIT"):
        if key not in keys:
            raise CaseError(f"no {key} line")
    return keys


def expand(text, names, as_pattern=False):
    """{NAME} replaced by its value, {C*N} by N times the character C; in a
    pattern the values stand for themselves."""
    def value(match):
        if match.group("char") is not None:
            found = match.group("char") * int(match.group("count"))
        elif match.group("name") in names:
            found = names[match.group("name")]
        else:
            raise CaseError(f"unknown name {match.group(0)}")
        return re.escape(found) if as_pattern else found
    return re.sub(r"\{(?:(?P<name>[A-Za-z_]\w*)|(?P<char>[^\s{}])\*(?P<count>[0-9]+))\}",
                  value, text)


def strict_end(pattern):
    """The pattern with each '$' outside a class as '\\Z': the end of the
    output alone, not also the place before a last line break."""
    out, i, in_class = [], 0, False
    while i < len(pattern):
        c = pattern[i]
        if c == "\\":
            out.append(pattern[i:i + 2])
            i += 2
            continue
        if in_class:
            in_class = c != "]" or class_start == i
        elif c == "[":
            in_class = True
            class_start = i + 1
            if pattern[i + 1:i + 2] == "^":
                class_start += 1
        elif c == "$":
            c = r"\Z"
        out.append(c)
        i += 1
    return "".join(out)


def visible(data):
    """Bytes as lines a terminal shows: control characters, bytes that are no
    UTF-8 and a missing last line break written out."""
    lines = []
    for line in data.split(b"\n"):
        text = line.decode("utf-8", "backslashreplace")
        lines.append("".join(c if c.isprintable() else repr(c)[1:-1] for c in text))
    if lines[-1] == "":
        lines.pop()
    elif data:
        lines[-1] += "  (no line break at the end)"
    return lines


def difference(what, expected_path, actual):
    expected = expected_path.read_bytes()
    if expected == actual:
        return None
    diff = difflib.unified_diff(visible(expected), visible(actual), str(expected_path),
                                what, lineterm="")
    return f"{what} differs from {expected_path}:\n  " + "\n  ".join(diff)


def mismatch(what, pattern, actual):
    text = actual.decode("utf-8", "surrogateescape")
    if re.search(strict_end(pattern), text, re.DOTALL):
        return None
    shown = "\n  ".join(visible(actual)) or "(nothing)"
    return f"{what} does not match\n  {pattern}\n{what} was:\n  {shown}"


def run(config, case_path, scratch_base):
    keys = parse(case_path.read_text(encoding="utf-8"))
    scratch_base.parent.mkdir(parents=True, exist_ok=True)
    scratch = Path(tempfile.mkdtemp(prefix=scratch_base.name + ".", dir=scratch_base.parent))
    source = Path(config["source"])
    names = dict(config["programs"], scratch=str(scratch), source=str(source),
                 version=config["version"])
    words = shlex.split(expand(keys["RUN"], names))
    if words[0] not in config["programs"]:
        raise CaseError(f"RUN names no program the build makes: {words[0]}")
    command = config["emulator"] + [config["programs"][words[0]]] + words[1:]
    cwd = {"scratch": scratch, "source": source}.get(keys.get("CWD", "source"))
    if cwd is None:
        raise CaseError("CWD is scratch or source")

    for copy in keys["COPY"]:
        origin, arrow, name = expand(copy, names).partition(" -> ")
        if not arrow:
            raise CaseError(f"COPY: expected FILE -> NAME, found {copy!r}")
        shutil.copy(source / origin, scratch / name)
    # Beside the scratch folder, so that a program listing it never sees them.
    out_path = scratch.with_name(scratch.name + ".stdout")
    err_path = scratch.with_name(scratch.name + ".stderr")
    stdin = open(source / keys["STDIN"], "rb") if "STDIN" in keys else subprocess.DEVNULL
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        status = subprocess.run(command, stdin=stdin, stdout=out, stderr=err,
                                cwd=cwd, check=False).returncode
    if stdin is not subprocess.DEVNULL:
        stdin.close()
    streams = {"standard output": out_path.read_bytes(), "standard error": err_path.read_bytes()}

    failures = []
    if str(status) != keys["EXIT"].strip():
        failures.append(f"exit status {status}, expected {keys['EXIT'].strip()}")
    for key, what in (("STDOUT", "standard output"), ("STDERR", "standard error")):
        if key in keys:
            failures.append(difference(what, source / keys[key].strip(), streams[what]))
        if key + "-MATCHES" in keys:
            pattern = expand(keys[key + "-MATCHES"], names, as_pattern=True)
            failures.append(mismatch(what, pattern, streams[what]))
    for line in keys["FILE"]:
        name, equals, expected = line.partition(" == ")
        if not equals:
            raise CaseError(f"FILE: expected NAME == FILE, found {line!r}")
        if not (scratch / name).is_file():
            failures.append(f"{name} was not written")
        else:
            failures.append(difference(name, source / expected, (scratch / name).read_bytes()))
    for name in keys["NO-FILE"]:
        if (scratch / name).exists():
            failures.append(f"{name} was written")
    leftovers = sorted(p.name for p in scratch.glob("*.tmp"))
    if leftovers:
        failures.append("temporary files left: " + ", ".join(leftovers))
    failures = [f for f in failures if f]
    if failures:
        print(shlex.join(command), f"(in {cwd})")
        for failure in failures:
            print(failure)
        print(f"(the run's files are kept in {scratch})")
        return 1
    shutil.rmtree(scratch)
    out_path.unlink()
    err_path.unlink()
    return 0


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    config = json.loads(Path(sys.argv[1]).read_text(encoding="utf-8"))
    case_path = Path(sys.argv[2])
    try:
        return run(config, case_path, Path(sys.argv[3]))
    except CaseError as error:
        print(f"{case_path}: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
