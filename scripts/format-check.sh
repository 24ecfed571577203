#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# format-check.sh [FILE...]
# Checks the C and C++ sources against .clang-format without changing them:
# every source the repository tracks, and new ones not yet added (ignored
# files, such as the build trees, stay out). Names each file out of format and
# exits non-zero when there is one. `clang-format -i FILE` puts a file right.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/install-deps.sh)" >&2; exit 2; }

if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
                         '*.c' '*.cpp' '*.h' '*.hpp' | sort -u)
else
  mapfile -t files < <(find . -path ./build -prune -o -path ./.git -prune -o \
                         -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
                         -print | sort)
fi

# One clang-format per file, eight at a time; each prints the name of a file
# it finds out of format.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -r -n 1 -P 8 sh -c \
    '[ ! -f "$1" ] || clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' check |
  sort)

if [ ${#bad[@]} -gt 0 ]; then
  echo "Out of format (clang-format -i FILE puts it right):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi

# Every C and C++ source names its license in its first lines.
mapfile -t unlicensed < <(for file in "${files[@]}"; do
  [ ! -f "$file" ] || head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' || echo "$file"
done)
if [ ${#unlicensed[@]} -gt 0 ]; then
  echo "No 'SPDX-License-Identifier: MIT' line in the first three lines of:" >&2
  printf '  %s\n' "${unlicensed[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files in format, each naming its license"
