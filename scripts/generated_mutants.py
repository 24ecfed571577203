#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Generated mutants of the plug-in's source, each built and put to `plhost check`.

    scripts/generated_mutants.py list [--files GLOB...] [--operators OP,...]
    scripts/generated_mutants.py run  [--files GLOB...] [--operators OP,...]
                                      [--jobs N] [--shard K/M] [--only ID,...]

`list` prints the mutants, one a line: ID, operator, file:line, and the line
as mutated. `run` builds each mutant's DLL and checks it with the plhost of
this tree's win32 build, unmodified; it prints one line a mutant (killed by
which checks, survived, or does not build), then every survivor again and a
summary, and writes build/mutation/results.tsv. A survivor at a place that
tests/mutants/generated_equivalent.tsv lists counts as equivalent: no host
can tell it from the real DLL, for the reason given there. Exits 1 when a
mutant survived that the list does not account for.

The operators, as mutation-testing tools make them (mull, PIT):
  relational  < <= > >= == != each swapped for its neighbour (< for <=, == for !=)
  logical     && for || and || for &&
  constant    an integer literal moved by one, up and down
  negate      the condition of an if or while negated
  delete      a statement on a line of its own removed

Each worker has a copy of the tree of its own (build/mutation/wN: the files
git tracks, as they are in this worktree) with a win32 build of the DLL in it,
prepared once; a mutant then costs one compile of its file, the DLL's link
and one plhost check. A mutant's ID is its operator, file, line and column
and the replacement, so IDs stay the same while the source does.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import fnmatch
import hashlib
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = ["plugin/core", "plugin/reader", "plugin/writer", "plugin/identity", "plugin/boundary"]
OPERATORS = ["relational", "logical", "constant", "negate", "delete"]
WORK = ROOT / "build" / "mutation"
# Places where every surviving mutant is one no host can tell from the real
# DLL, each with the reason: FILE:LINE or FILE:FIRST-LAST, a tab, the reason.
EQUIVALENT = ROOT / "tests" / "mutants" / "generated_equivalent.tsv"


def equivalent_places() -> list[tuple[str, int, int, str]]:
    places = []
    for row in EQUIVALENT.read_text(encoding="utf-8").splitlines():
        if not row.strip() or row.startswith("#"):
            continue
        where, reason = row.split("\t", 1)
        name, lines = where.rsplit(":", 1)
        first, _, last = lines.partition("-")
        places.append((name, int(first), int(last or first), reason))
    return places


def equivalence_of(mutant: "Mutant", places) -> str | None:
    for name, first, last, reason in places:
        if mutant.file == name and first <= mutant.line <= last:
            return reason
    return None


@dataclass(frozen=True)
class Mutant:
    operator: str
    file: str  # relative to the tree
    line: int  # 1-based
    column: int  # 1-based, where the change starts
    original: str  # the whole line
    mutated: str  # the whole line, changed

    @property
    def ident(self) -> str:
        digest = hashlib.sha1(
            f"{self.operator}|{self.file}|{self.line}|{self.column}|{self.mutated}".encode()
        ).hexdigest()[:8]
        return f"{Path(self.file).stem}-{self.line}-{self.operator[:3]}-{digest}"


# --- Finding the places -------------------------------------------------------

STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)+\'')
SKIPPED_LINE = re.compile(
    r"^\s*(#|//|static_assert|namespace|using |template|extern |\}|case .*:|default:|public:|private:)"
)
DECLARATION = re.compile(
    r"^\s*(?:(?:const|constexpr|static|inline|thread_local|volatile)\s+)*"
    r"[A-Za-z_][\w:]*(?:<[^;=]*>)?[\s*&]+[A-Za-z_]\w*\s*(?:=|\(|\{|;|\[)"
)
KEYWORDS_NOT_STATEMENTS = ("return", "break", "continue", "goto", "throw", "else", "do", "case")


def code_mask(line: str) -> list[bool]:
    """True for each character that is code: not in a string, a character literal or a comment."""
    mask = [True] * len(line)
    for match in STRING.finditer(line):
        for i in range(match.start(), match.end()):
            mask[i] = False
    i = 0
    while i < len(line) - 1:
        if mask[i] and line[i : i + 2] == "//":
            for j in range(i, len(line)):
                mask[j] = False
            break
        i += 1
    return mask


def in_code(mask: list[bool], start: int, end: int) -> bool:
    return all(mask[start:end])


def relational(line: str, mask: list[bool]):
    swaps = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
    # Binary operators stand between spaces in this tree's format; template
    # brackets, shifts and arrows never do.
    for match in re.finditer(r"(?<= )(<=|>=|==|!=|<|>)(?= )", line):
        if in_code(mask, match.start(), match.end()):
            op = match.group(1)
            yield match.start(), line[: match.start()] + swaps[op] + line[match.end() :]


def logical(line: str, mask: list[bool]):
    for match in re.finditer(r"(?<= )(&&|\|\|)(?= )", line):
        if in_code(mask, match.start(), match.end()):
            other = "||" if match.group(1) == "&&" else "&&"
            yield match.start(), line[: match.start()] + other + line[match.end() :]


def constant(line: str, mask: list[bool]):
    if re.search(r"\b(alignas|sizeof)\b|\[\s*\d+\s*\]", line):
        return
    for match in re.finditer(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|\d+)([uUlL]*)(?![\w.])", line):
        if not in_code(mask, match.start(), match.end()):
            continue
        text = match.group(1)
        value = int(text, 16) if text[:2].lower() == "0x" else int(text)
        for moved in (value + 1, value - 1):
            if moved < 0:
                continue
            spelled = hex(moved).upper().replace("0X", "0x") if text[:2].lower() == "0x" else str(moved)
            yield match.start(), line[: match.start()] + spelled + line[match.start(1) + len(text) :]


def matching_paren(line: str, open_at: int) -> int | None:
    depth = 0
    for i in range(open_at, len(line)):
        if line[i] == "(":
            depth += 1
        elif line[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return None


def negate(line: str, mask: list[bool]):
    for match in re.finditer(r"\b(if|while) \(", line):
        open_at = match.end() - 1
        if not in_code(mask, match.start(), match.end()):
            continue
        close = matching_paren(line, open_at)
        if close is None:
            continue
        condition = line[open_at + 1 : close]
        if condition.startswith("constexpr"):
            continue
        yield open_at, line[: open_at + 1] + "!(" + condition + ")" + line[close:]


def delete(line: str, mask: list[bool], previous: str):
    stripped = line.strip()
    code = "".join(c for c, m in zip(line, mask) if m).strip()
    if not code.endswith(";") or code != stripped and not stripped.startswith(code):
        return
    first = re.match(r"[A-Za-z_]\w*", code)
    if first and first.group(0) in KEYWORDS_NOT_STATEMENTS:
        return
    if DECLARATION.match(code) or code.startswith(("const ", "auto ", "static ")):
        return
    if not (code.startswith(("++", "--")) or "(" in code or "=" in code):
        return
    # A statement of its own: what comes before it ends one, or opens a block.
    if not previous.rstrip().endswith((";", "{", "}", ":")) and previous.strip():
        return
    indent = line[: len(line) - len(line.lstrip())]
    yield len(indent), indent + "(void)0;  // deleted: " + stripped.replace("*/", "* /")


def find_mutants(files: list[str], operators: list[str]) -> list[Mutant]:
    mutants: list[Mutant] = []
    for name in files:
        lines = (ROOT / name).read_text(encoding="utf-8").split("\n")
        previous_code = ""
        depth = 0  # braces open before this line: statements only inside functions
        for number, line in enumerate(lines, start=1):
            mask = code_mask(line)
            if not SKIPPED_LINE.match(line) and line.strip():
                found = []
                if "relational" in operators:
                    found += [("relational", c, m) for c, m in relational(line, mask)]
                if "logical" in operators:
                    found += [("logical", c, m) for c, m in logical(line, mask)]
                if "constant" in operators:
                    found += [("constant", c, m) for c, m in constant(line, mask)]
                if "negate" in operators:
                    found += [("negate", c, m) for c, m in negate(line, mask)]
                if "delete" in operators and depth >= 2:
                    found += [("delete", c, m) for c, m in delete(line, mask, previous_code)]
                for operator, column, mutated in found:
                    mutants.append(Mutant(operator, name, number, column + 1, line, mutated))
            code = "".join(c for c, m in zip(line, mask) if m)
            if not line.lstrip().startswith("#"):
                depth += code.count("{") - code.count("}")
            if code.strip():
                previous_code = code
    return mutants


def source_files(patterns: list[str] | None) -> list[str]:
    files = []
    for folder in SOURCES:
        for path in sorted((ROOT / folder).iterdir()):
            if path.suffix not in (".cpp", ".h") or path.name == "windows_api.h":
                continue
            name = str(path.relative_to(ROOT))
            if patterns and not any(fnmatch.fnmatch(name, p) for p in patterns):
                continue
            files.append(name)
    return files


# --- Running them -------------------------------------------------------------

PRINT_LOCK = threading.Lock()


def say(text: str) -> None:
    with PRINT_LOCK:
        print(text, flush=True)


def run(command: list[str], cwd: Path, log: Path, timeout: int) -> int:
    with open(log, "w") as out:
        try:
            return subprocess.run(
                command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout
            ).returncode
        except subprocess.TimeoutExpired:
            out.write(f"\n(ended after {timeout} s)\n")
            return -1


def prepare_worker(index: int) -> Path:
    """A copy of the tracked files with the DLL built in it; the copy is refreshed each run."""
    tree = WORK / f"w{index}"
    src = tree / "src"
    src.mkdir(parents=True, exist_ok=True)
    tracked = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, check=True, capture_output=True,
    ).stdout.decode().split("\0")
    for name in filter(None, tracked):
        source, target = ROOT / name, src / name
        if not source.is_file():
            continue
        if target.exists() and target.read_bytes() == source.read_bytes():
            continue  # unchanged: its object file stays valid
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)
    log = tree / "prepare.log"
    if not (src / "build/win32/CMakeCache.txt").exists():
        if run(["cmake", "--preset", "win32"], src, log, 600) != 0:
            raise SystemExit(f"worker {index}: configuring failed, see {log}")
    if run(["cmake", "--build", "build/win32", "--target", "JEK_PL_M3U", "-j", "2"], src, log, 1800):
        raise SystemExit(f"worker {index}: building the DLL failed, see {log}")
    return src


def check_dll(plhost: Path, dll: Path, log: Path) -> tuple[str, str]:
    """(outcome, detail): killed with the failing checks, or survived."""
    prefix = ROOT / "build/win32/wineprefix"
    # A check takes a second at most, alone; with the workers' builds and
    # checks beside it, several. The limit is one that only a mutant that
    # hangs reaches, so that no mutant is killed by the machine's load.
    status = run(
        [str(ROOT / "scripts/wine-run.sh"), str(prefix), str(plhost), "--plugin", str(dll),
         "check", "--time-limit", "60"],
        ROOT, log, 600,
    )
    text = log.read_text(errors="replace")
    failing = re.findall(r"^FAIL ([a-z-]+):", text, flags=re.M)
    if status == 0 and re.search(r"^(\d+) of \1 checks passed", text, flags=re.M):
        return "survived", ""
    if failing:
        return "killed", " ".join(failing)
    return "killed", f"plhost exit status {status}: " + text.strip().replace("\n", " | ")[:160]


def run_mutant(plhost: Path, src: Path, mutant: Mutant, logs: Path) -> tuple[str, str]:
    path = src / mutant.file
    original = path.read_text(encoding="utf-8")
    lines = original.split("\n")
    assert lines[mutant.line - 1] == mutant.original, f"{mutant.ident}: the source changed"
    lines[mutant.line - 1] = mutant.mutated
    path.write_text("\n".join(lines), encoding="utf-8")
    try:
        build_log = logs / f"{mutant.ident}.build"
        if run(["cmake", "--build", "build/win32", "--target", "JEK_PL_M3U", "-j", "1"],
               src, build_log, 600) != 0:
            return "stillborn", "does not build"
        build_log.unlink()
        return check_dll(plhost, src / "build/win32/plugin/boundary/JEK_PL_M3U.dll",
                         logs / f"{mutant.ident}.check")
    finally:
        path.write_text(original, encoding="utf-8")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["list", "run"])
    parser.add_argument("--files", nargs="*", help="globs over the tree's paths, e.g. 'plugin/reader/*'")
    parser.add_argument("--operators", default=",".join(OPERATORS))
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("JEK_JOBS", "6")))
    parser.add_argument("--shard", default="1/1", help="K/M: every M-th mutant from the K-th")
    parser.add_argument("--only", default="", help="mutant IDs, comma-separated")
    parser.add_argument("--plhost", type=Path,
                        help="the plhost.exe that checks (default: this tree's win32 build)")
    args = parser.parse_args()

    operators = [o for o in args.operators.split(",") if o]
    unknown = set(operators) - set(OPERATORS)
    if unknown:
        parser.error(f"unknown operators: {', '.join(sorted(unknown))}")
    mutants = find_mutants(source_files(args.files), operators)
    shard, shards = (int(n) for n in args.shard.split("/"))
    mutants = mutants[shard - 1 :: shards]
    if args.only:
        wanted = set(args.only.split(","))
        mutants = [m for m in mutants if m.ident in wanted]

    if args.mode == "list":
        for m in mutants:
            print(f"{m.ident}\t{m.operator}\t{m.file}:{m.line}\t{m.mutated.strip()}")
        print(f"{len(mutants)} mutants", file=sys.stderr)
        return 0

    start = time.monotonic()
    subprocess.run(["cmake", "--preset", "win32"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "win32", "-j", "4", "--target", "plhost"],
                   cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    logs = WORK / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    # A copy, so that rebuilding this tree during the run changes nothing of it.
    plhost = WORK / "plhost.exe"
    shutil.copy2(args.plhost or ROOT / "build/win32/tools/plhost/plhost.exe", plhost)
    jobs = max(1, min(args.jobs, len(mutants)))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        trees = list(pool.map(prepare_worker, range(jobs)))
    say(f"{len(mutants)} mutants, {jobs} workers, prepared in {time.monotonic() - start:.0f} s")

    results: dict[Mutant, tuple[str, str]] = {}
    queue = list(mutants)
    queue_lock = threading.Lock()

    def worker(src: Path) -> None:
        while True:
            with queue_lock:
                if not queue:
                    return
                mutant = queue.pop(0)
            outcome, detail = run_mutant(plhost, src, mutant, logs)
            results[mutant] = (outcome, detail)
            where = f"{mutant.file}:{mutant.line}"
            say(f"{mutant.ident}\t{outcome}\t{where}\t{mutant.mutated.strip()}\t{detail}")

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(worker, trees))

    places = equivalent_places()
    for m, (outcome, detail) in list(results.items()):
        reason = equivalence_of(m, places) if outcome == "survived" else None
        if reason:
            results[m] = ("equivalent", reason)
    kinds = ("killed", "survived", "equivalent", "stillborn")
    counts = {k: sum(1 for o, _ in results.values() if o == k) for k in kinds}
    with open(WORK / "results.tsv", "w") as out:
        for m in mutants:
            outcome, detail = results[m]
            out.write(f"{m.ident}\t{outcome}\t{m.operator}\t{m.file}:{m.line}\t{m.mutated.strip()}\t{detail}\n")
    for m in mutants:
        if results[m][0] == "survived":
            say(f"SURVIVED {m.ident}\t{m.file}:{m.line}\t{m.mutated.strip()}")
    say(
        f"{len(mutants)} mutants: {counts['killed']} killed by plhost check, {counts['survived']} survived, "
        f"{counts['equivalent']} equivalent ({EQUIVALENT.relative_to(ROOT)}), "
        f"{counts['stillborn']} do not build; {time.monotonic() - start:.0f} s"
    )
    return 1 if counts["survived"] else 0


if __name__ == "__main__":
    sys.exit(main())
