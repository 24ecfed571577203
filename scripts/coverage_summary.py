#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""coverage_summary.py COVERAGE_JSON: gcovr's JSON as a table per folder and per
file (lines reached, branches taken), then for each file the lines not reached
and the lines with a branch never taken. scripts/coverage.sh and
scripts/check-coverage.sh write their summary.txt with it."""
import json, sys
from collections import defaultdict


def ranges(numbers):
    """1,2,3,7,9,10 -> "1-3, 7, 9-10"."""
    out, start, prev = [], None, None
    for n in numbers:
        if start is None:
            start = prev = n
        elif n == prev + 1:
            prev = n
        else:
            out.append(f"{start}" if start == prev else f"{start}-{prev}")
            start = prev = n
    if start is not None:
        out.append(f"{start}" if start == prev else f"{start}-{prev}")
    return ", ".join(out)


def figure(reached, total):
    share = f"{100.0 * reached / total:5.1f}%" if total else "    -"
    return f"{reached:5d}/{total:<5d} {share}"


files = []
for f in json.load(open(sys.argv[1]))["files"]:
    lines = [l for l in f["lines"] if not l.get("gcovr/noncode") and not l.get("gcovr/excluded")]
    missed = sorted(l["line_number"] for l in lines if l["count"] == 0)
    branches = [(l["line_number"], b) for l in lines for b in l.get("branches", [])]
    untaken = sorted({n for n, b in branches if b["count"] == 0})
    files.append({
        "name": f["file"],
        "lines": len(lines),
        "lines_reached": len(lines) - len(missed),
        "branches": len(branches),
        "branches_taken": sum(1 for _, b in branches if b["count"] > 0),
        "missed": missed,
        "untaken": untaken,
    })
files.sort(key=lambda f: f["name"])

folders = defaultdict(lambda: [0, 0, 0, 0])
for f in files:
    folder = f["name"].rsplit("/", 1)[0] + "/"
    for i, key in enumerate(("lines_reached", "lines", "branches_taken", "branches")):
        folders[folder][i] += f[key]

print(f"{'folder':30} {'lines reached':>19}   {'branches taken':>19}")
total = [0, 0, 0, 0]
for folder in sorted(folders):
    v = folders[folder]
    total = [a + b for a, b in zip(total, v)]
    print(f"{folder:30} {figure(v[0], v[1])}   {figure(v[2], v[3])}")
print(f"{'all':30} {figure(total[0], total[1])}   {figure(total[2], total[3])}")
print()
print(f"{'file':30} {'lines reached':>19}   {'branches taken':>19}")
for f in files:
    print(f"{f['name']:30} {figure(f['lines_reached'], f['lines'])}   "
          f"{figure(f['branches_taken'], f['branches'])}")
print()
for f in files:
    if not f["missed"] and not f["untaken"]:
        continue
    print(f["name"])
    if f["missed"]:
        print(f"  lines not reached: {ranges(f['missed'])}")
    if f["untaken"]:
        print(f"  a branch never taken on lines: {ranges(f['untaken'])}")
