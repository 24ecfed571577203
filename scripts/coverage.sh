#!/usr/bin/env bash
# coverage.sh
# Builds the native tests with gcov counts (the native-coverage preset, in
# build/native-coverage), runs every one of them, and writes a map of what
# they did not reach in the plug-in's portable code (plugin/core/, reader/,
# writer/, identity/):
#
#   build/native-coverage/coverage/summary.txt   per folder and per file: lines
#                                                and branches reached, the lines
#                                                not reached, the lines with a
#                                                branch never taken
#   build/native-coverage/coverage/index.html    the same, line by line
#
# Branches that only an exception takes and branches the compiler made but
# the source cannot take are left out of the branch figures. The figures are
# a map, not a target: nothing checks them. Exits non-zero when the build or a
# test fails. JOBS sets the parallel jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/native-coverage
report=$build/coverage

command -v gcovr >/dev/null || { echo "coverage: gcovr is missing (scripts/install-deps.sh)" >&2; exit 2; }

cmake --preset native-coverage >/dev/null
cmake --build --preset native-coverage -j "$jobs"
# Counts of an earlier run would add to this one's.
find "$build" -name '*.gcda' -delete
ctest --preset native-coverage -j "$jobs"

rm -rf "$report"
mkdir -p "$report"
gcovr --root . --object-directory "$build" -j "$jobs" \
  --filter 'plugin/core/' --filter 'plugin/reader/' --filter 'plugin/writer/' --filter 'plugin/identity/' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json "$report/coverage.json" --html-details "$report/index.html"

python3 - "$report/coverage.json" >"$report/summary.txt" <<'EOF'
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
    folder = f["name"].split("/")[0] + "/"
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
EOF
cat "$report/summary.txt"
echo "coverage: $report/summary.txt, line by line in $report/index.html"
