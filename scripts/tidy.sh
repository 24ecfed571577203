#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tidy.sh [FILE...]
# Runs clang-tidy (checks in .clang-tidy) over the project's sources and exits
# non-zero on any finding, printing each one once.
#
# The compile commands come from two build folders that this script configures
# (configure only, nothing is compiled): build/tidy-native for the portable
# code, tests, benchmarks and fuzzers, as clang sees them natively, and
# build/tidy-win32 for what only the 32-bit Windows build has (plugin/boundary/,
# the host side, the tests under Wine), parsed for the MinGW-w64 i686 target against
# the cross compiler's own C++ and Windows headers.
#
# With FILE arguments, only those sources are checked. run-clang-tidy runs
# the files, TIDY_JOBS at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${TIDY_JOBS:-$(nproc)}
mingw_cxx=i686-w64-mingw32-g++-posix

for tool in clang-tidy run-clang-tidy clang++ "$mingw_cxx"; do
  command -v "$tool" >/dev/null || { echo "tidy: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

native=$root/build/tidy-native
win32=$root/build/tidy-win32
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DJEK_FUZZ=ON \
  >"$root/build/tidy-native.configure.log" 2>&1 ||
  { cat "$root/build/tidy-native.configure.log" >&2; exit 2; }
cmake --preset win32 -B "$win32" >"$root/build/tidy-win32.configure.log" 2>&1 ||
  { cat "$root/build/tidy-win32.configure.log" >&2; exit 2; }

# The sources of a compile_commands.json that lie in the source tree, one a line.
sources_of() {
  python3 - "$1" "$root" <<'EOF'
import json, os, sys
commands, root = sys.argv[1], sys.argv[2] + os.sep
files = {os.path.normpath(os.path.join(e["directory"], e["file"])) for e in json.load(open(commands))}
print("\n".join(sorted(f for f in files if f.startswith(root) and not f.startswith(root + "build" + os.sep))))
EOF
}
mapfile -t native_files < <(sources_of "$native/compile_commands.json")
mapfile -t win32_files < <(comm -13 <(printf '%s\n' "${native_files[@]}") \
                                   <(sources_of "$win32/compile_commands.json"))

if [ $# -gt 0 ]; then
  wanted=$(for f in "$@"; do realpath -m "$f"; done | sort -u)
  mapfile -t native_files < <(comm -12 <(printf '%s\n' "${native_files[@]}") <(echo "$wanted"))
  mapfile -t win32_files < <(comm -12 <(printf '%s\n' "${win32_files[@]}") <(echo "$wanted"))
fi

# For the Windows target clang is given the cross compiler's header search
# list with two changes: clang's own built-in headers replace GCC's (the
# intrinsics and freestanding headers belong to the compiler), and nothing of
# the build machine's /usr/include is seen. GCC's link-time optimisation
# flags mean nothing to clang's front end and are let pass.
resource_include=$(echo "$(dirname "$(readlink -f "$(command -v clang-tidy)")")"/../lib/clang/*/include)
win32_args=(-extra-arg=--target=i686-w64-mingw32 -extra-arg=-nostdinc
            -extra-arg=-Wno-ignored-optimization-argument
            "-extra-arg=-isystem$(realpath "$resource_include")")
while read -r dir; do
  win32_args+=("-extra-arg=-isystem$(realpath "$dir")")
done < <(echo | "$mingw_cxx" -x c++ -E -v - 2>&1 |
         sed -n '/#include <...> search starts here:/,/End of search list./p' |
         sed '1d;$d' | grep -Ev '/lib/gcc/[^/]+/[^/]+/include(-fixed)?$')

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
header_filter="^$root/"  # the findings in the project's own headers, none of the system's

# tidy KIND BUILD [ARG...]: run-clang-tidy over the KIND_files of BUILD's
# compile commands, each file named by an anchored regular expression, its
# report in $out/KIND.log and its exit status in $out/KIND.rc.
tidy() {
  local kind=$1 build=$2 files
  shift 2
  local -n list=${kind}_files
  [ ${#list[@]} -gt 0 ] || return 0
  mapfile -t files < <(printf '%s\n' "${list[@]}" | sed 's/[][\.*^$()+?{}|]/\\&/g; s/.*/^&$/')
  set +e
  run-clang-tidy -quiet -j "$jobs" -p "$build" -header-filter="$header_filter" "$@" "${files[@]}" \
    >"$out/$kind.log" 2>&1
  echo $? >"$out/$kind.rc"
  set -e
}
tidy native "$native"
tidy win32 "$win32" "${win32_args[@]}"

finding='^[^ ].*:[0-9]+:[0-9]+: (warning|error):'
# Each finding once (a header's findings come from every file that includes
# it), with paths relative to the source tree; run-clang-tidy has clang-tidy
# colour its output, which is taken off first.
findings=$(cat "$out"/*.log 2>/dev/null | sed -E 's/\x1b\[[0-9;]*m//g' | grep -E "$finding" |
           sed -E ':a; s#/[^/.][^/]*/\.\./#/#; ta' | sed "s#^$root/##" | sort -u || true)
# A run that failed without naming a finding (a crash, a bad option) fails
# the whole run too.
failed=()
for rc in "$out"/*.rc; do
  [ -e "$rc" ] || continue
  log=${rc%.rc}.log
  if [ "$(cat "$rc")" != 0 ] && ! sed -E 's/\x1b\[[0-9;]*m//g' "$log" | grep -qE "$finding"; then
    failed+=("$(basename "${rc%.rc}")")
    cat "$log" >&2
  fi
done

checked=$((${#native_files[@]} + ${#win32_files[@]}))
if [ ${#failed[@]} -gt 0 ]; then
  printf 'tidy: run-clang-tidy failed on the %s files\n' "${failed[@]}" >&2
fi
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(echo "$findings" | wc -l) findings in $checked files (details: clang-tidy on the file)" >&2
  exit 1
fi
[ ${#failed[@]} -eq 0 ] || exit 1
echo "tidy: $checked files, no findings"
