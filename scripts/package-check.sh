#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release package (scripts/package.sh), unpacks it and proves the
# unpacked folder is what it says, so that the package cannot rot:
#   - the zip, the source archive and the checksum file lie side by side in
#     dist/, and the checksum file holds the right sums of both;
#   - every file matches SHA256SUMS; LICENSE is there, and CHANGELOG.md and
#     README.md name the package's version (README.md the commit too);
#   - no shipped text names a file that neither the package nor the source
#     archive holds;
#   - every DLL and EXE carries the package's version in its version
#     resource, and the one that docs/host-guide.md lists is the DLL's;
#   - the DLL carries no debug information and no symbol table, only the link
#     to its debug file, which holds both; the validator neither, and both
#     and jek_host_c.dll import only system DLLs;
#   - the PE headers carry no time stamp;
#   - plhost.exe declares Windows 6.0 in its header (read by the project's PE
#     reader, checker/pe_file.h);
#   - every shipped header compiles alone, the C++ ones as C++17, the C ones
#     (jek_host.h, jek_host_version.h, jek_plugin.h) as C89 with
#     -pedantic -Wstrict-prototypes and as C99, with MinGW's GCC, as C++17,
#     and with clang in Microsoft's mode;
#   - the C host library builds hosts from include/ and lib/ alone
#     (tests/c_host/: c_host_test.c, stale_handle_test.c, which passes a
#     stale handle to every function that takes one, and load_error_test.c,
#     whose file that is no DLL is named in the message): on the archives, and on
#     jek_host_c.dll through each import library (libjek_host_c.dll.a with
#     MinGW's GCC, jek_host_c.lib with clang in Microsoft's mode and
#     lld-link, once with stdcall as the default convention, /Gz); each runs
#     under Wine;
#   - the example hosts build and run as docs/host-guide.md says, from a copy
#     of the unpacked folder alone, and print what the guide shows: every
#     command line of the guide's build blocks (MinGW's GCC with and without
#     -static, on the archives, on the DLL, with pkg-config; clang in
#     Microsoft's mode and clang-cl; the CMake project that uses
#     find_package);
#   - each example host stops at its #error when compiled for a 64-bit
#     target (clang for x86-64 in Microsoft's mode);
#   - the interface check passes on the package's DLL under Wine, and fails in
#     export-table on a copy with an export renamed;
#   - the package built again from the source archive, unpacked in a second
#     folder with a longer path and without git, is the same zip, byte for
#     byte, as docs/host-guide.md's rebuild says.
#
# Clang in Microsoft's mode takes the Windows SDK's and the C runtime's
# headers and libraries from INCLUDE and LIB, as Microsoft's tools do; where
# no SDK is installed they name the stand-in of tests/msvc_sdk/, made here.
#
# package-check.sh [--checker PROGRAM]
#   PROGRAM (a Windows program taking the plug-in's path as its one argument,
#   such as tests/check's jek_run_check.exe) runs the check in place of the
#   package's `plhost.exe check --plugin`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=i686-w64-mingw32
checker=()
if [ "${1:-}" = "--checker" ]; then
  checker=("$(realpath "$2")")
fi

# Both builds of the package date the zip's entries alike: at the commit.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
zip=$(scripts/package.sh | tail -n 1)
version=$(sed -n 's/^project(JEK_PL_M3U VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
source_archive=$root/dist/JEK_PL_M3U-$version-src.tar.gz
work=$root/build/package-check
rm -rf "$work/unpacked" "$work/hosts"
mkdir -p "$work/unpacked" "$work/hosts"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$zip" "$work/unpacked"
folders=("$work"/unpacked/*)
[ ${#folders[@]} -eq 1 ] || { echo "package-check: the zip has ${#folders[@]} top entries" >&2; exit 1; }
package=${folders[0]}
echo "=== package $(basename "$zip")"

# The checksums beside the zip: of the zip and of the source archive.
beside=$root/dist/JEK_PL_M3U-$version-SHA256SUMS
(cd "$root/dist" && sha256sum --quiet -c "$(basename "$beside")")
[ "$(cut -d' ' -f3 "$beside" | LC_ALL=C sort | tr '\n' ' ')" = \
  "$(basename "$source_archive") $(basename "$zip") " ] ||
  { echo "package-check: $beside does not list the zip and the source archive" >&2; exit 1; }

(cd "$package" && sha256sum --quiet -c SHA256SUMS)
listed=$(wc -l < "$package/SHA256SUMS")
present=$(cd "$package" && find . -type f ! -name SHA256SUMS | wc -l)
[ "$listed" -eq "$present" ] || { echo "package-check: SHA256SUMS lists $listed of $present files" >&2; exit 1; }

grep -qx 'Copyright (c) 2026 the JEK_PL_M3U contributors' "$package/LICENSE" && grep -qx 'MIT License' "$package/LICENSE" ||
  { echo "package-check: LICENSE is not the MIT license of the contributors" >&2; exit 1; }
grep -q "^## \[$version\] - [0-9]\{4\}-[0-9][0-9]-[0-9][0-9]$" "$package/CHANGELOG.md" ||
  { echo "package-check: CHANGELOG.md has no dated section for $version" >&2; exit 1; }
[ "$(grep -m 1 '^## ' "$package/CHANGELOG.md")" = "$(grep -m 1 "^## \[$version\]" "$package/CHANGELOG.md")" ] ||
  { echo "package-check: CHANGELOG.md does not open with the section for $version" >&2; exit 1; }
commit=$(sed -n 's/^commit=//p' < <(tar -xzOf "$source_archive" "JEK_PL_M3U-$version/RELEASE_SOURCE"))
grep -qF "$version" "$package/README.md" && grep -qF "commit $commit" "$package/README.md" ||
  { echo "package-check: README.md does not name version $version and commit $commit" >&2; exit 1; }

python3 scripts/package_texts.py names "$package" "$source_archive" ||
  { echo "package-check: shipped texts name files the package does not hold" >&2; exit 1; }
python3 scripts/package_texts.py version "$package" "$version" ||
  { echo "package-check: a binary lacks the version, or docs/host-guide.md's version resource is not the DLL's" >&2; exit 1; }

sections=$("$prefix-objdump" -h "$package/JEK_PL_M3U.dll")
if grep -q ' \.debug_' <<<"$sections"; then
  echo "package-check: JEK_PL_M3U.dll still holds debug sections" >&2
  exit 1
fi
grep -q ' \.gnu_debuglink ' <<<"$sections" ||
  { echo "package-check: JEK_PL_M3U.dll has no .gnu_debuglink" >&2; exit 1; }
grep -q ' \.debug_info ' < <("$prefix-objdump" -h "$package/JEK_PL_M3U.dll.debug") ||
  { echo "package-check: JEK_PL_M3U.dll.debug holds no debug information" >&2; exit 1; }
# The symbols live in the debug file only.
grep -qx 'no symbols' < <("$prefix-objdump" -t "$package/JEK_PL_M3U.dll") ||
  { echo "package-check: JEK_PL_M3U.dll still has a symbol table" >&2; exit 1; }
grep -q ' _JEK_PL_In@20$' < <("$prefix-objdump" -t "$package/JEK_PL_M3U.dll.debug") ||
  { echo "package-check: JEK_PL_M3U.dll.debug holds no symbols" >&2; exit 1; }

# The validator is stripped as the plug-in is, and needs the system DLLs alone.
grep -qx 'no symbols' < <("$prefix-objdump" -t "$package/JEK_PL_M3U_validator.dll") ||
  { echo "package-check: JEK_PL_M3U_validator.dll still has a symbol table" >&2; exit 1; }
if grep -q ' \.debug_' < <("$prefix-objdump" -h "$package/JEK_PL_M3U_validator.dll"); then
  echo "package-check: JEK_PL_M3U_validator.dll still holds debug sections" >&2
  exit 1
fi
for pe in JEK_PL_M3U.dll JEK_PL_M3U_validator.dll jek_host_c.dll; do
  foreign=$("$prefix-objdump" -p "$package/$pe" | sed -n 's/^\tDLL Name: //p' |
              grep -viE '^(kernel32|user32|msvcrt|advapi32|ntdll)\.dll$' || true)
  [ -z "$foreign" ] || { echo "package-check: $pe needs $foreign" >&2; exit 1; }
done

# No link time stamps: the PE headers are dated at 0 (1970), whatever the day
# of the build.
for pe in JEK_PL_M3U.dll JEK_PL_M3U_validator.dll jek_host_c.dll plhost.exe; do
  grep -q '^Time/Date.*Jan  1 00:00:00 1970$' < <("$prefix-objdump" -p "$package/$pe") ||
    { echo "package-check: $pe carries a link time stamp" >&2; exit 1; }
done

# Every shipped header compiles on its own, with the package's include/ alone.
headers_stand_alone() {
  local header
  for header in "$package"/include/host/*.h "$package"/include/abi/*.h; do
    echo "#include \"${header#"$package/include/"}\"" |
      "$prefix-g++-posix" -std=c++17 -Wall -Wextra -Werror -I"$package/include" -x c++ \
        -fsyntax-only - || { echo "package-check: $header is no C++17" >&2; return 1; }
  done
  # A typedef after the header, for a header of macros alone is an empty
  # translation unit to -pedantic.
  local c_header std
  for c_header in host/c_api/jek_host.h host/c_api/jek_host_version.h abi/jek_plugin.h; do
    echo "#include \"$c_header\"" |
      "$prefix-g++-posix" -std=c++17 -Wall -Wextra -Werror -I"$package/include" -x c++ \
        -fsyntax-only - || { echo "package-check: $c_header is no C++17" >&2; return 1; }
    for std in c89 c99; do
      printf '#include "%s"\ntypedef int unit;\n' "$c_header" |
        "$prefix-gcc-posix" -std=$std -pedantic -Wall -Wextra -Wstrict-prototypes -Werror \
          -I"$package/include" -x c -fsyntax-only - ||
        { echo "package-check: $c_header is no ${std^^}" >&2; return 1; }
      printf '#include "%s"\ntypedef int unit;\n' "$c_header" |
        clang-14 --target=i686-pc-windows-msvc -std=$std -pedantic -Wall -Wextra \
          -Wstrict-prototypes -Werror -I"$package/include" -x c -fsyntax-only - ||
        { echo "package-check: $c_header is no ${std^^} to clang in Microsoft's mode" >&2; return 1; }
    done
  done
  echo "the headers compile alone: C++17; the C ones as C89 and C99, also in Microsoft's mode"
}
echo "=== the shipped headers"
headers_stand_alone

# The Windows SDK and C runtime for clang in Microsoft's mode.
tests/msvc_sdk/make-sdk.sh "$work/msvc-sdk"
export INCLUDE=$work/msvc-sdk/include LIB=$work/msvc-sdk/lib

# Hosts built from the package alone, beside its DLLs: each C host of
# tests/c_host/ on the archives, and on jek_host.dll through each import
# library.
hosts=$work/hosts
cp "$package/JEK_PL_M3U.dll" "$package/jek_host_c.dll" "$hosts/"
c_hosts=(c_host_test stale_handle_test load_error_test)
for host in "${c_hosts[@]}"; do
  "$prefix-gcc-posix" -std=c11 -Wall -Wextra -Wwrite-strings -Werror -I"$package/include" \
    -c "tests/c_host/$host.c" -o "$hosts/$host.o"
  "$prefix-g++-posix" -static -o "$hosts/$host.exe" "$hosts/$host.o" \
    -L"$package/lib" -ljek_host_c -ljek_host -lversion
  "$prefix-gcc-posix" -o "$hosts/$host-dll.exe" "$hosts/$host.o" "$package/lib/libjek_host_c.dll.a"
  clang-14 --target=i686-pc-windows-msvc -std=c11 -Wall -Wextra -Wwrite-strings -Werror \
    -I"$package/include" -c "tests/c_host/$host.c" -o "$hosts/$host-msvc.obj"
  lld-link-14 /nologo /out:"$hosts/$host-msvc.exe" "$hosts/$host-msvc.obj" \
    "$package/lib/jek_host_c.lib" msvcrt.lib kernel32.lib
  # stdcall as the compiler's default: JEK_HOST_CALL keeps the library's
  # functions cdecl, as jek_host_c.lib names them.
  clang-cl-14 --target=i686-pc-windows-msvc /nologo /Gz /W4 /WX /MD -I"$package/include" \
    /c "tests/c_host/$host.c" /Fo"$hosts/$host-gz.obj"
  lld-link-14 /nologo /out:"$hosts/$host-gz.exe" "$hosts/$host-gz.obj" \
    "$package/lib/jek_host_c.lib" msvcrt.lib kernel32.lib
done

. scripts/wine-env.sh
jek_wine_env "$work/wineprefix"
trap jek_wine_stop EXIT
jek_wine_start

# plhost.exe says which Windows it needs, as the DLL does (the DLL's header is
# the check's windows-version, below).
"$prefix-g++-posix" -std=c++20 -Wall -Wextra -Werror -static -I"$root" -I"$root/include" -o "$hosts/windows_version.exe" \
  tests/boundary/windows_version_main.cpp checker/pe_file.cpp
echo "=== plhost.exe's header"
(cd "$package" && wine "$hosts/windows_version.exe" plhost.exe 6.0) ||
  { echo "package-check: plhost.exe does not declare Windows 6.0" >&2; exit 1; }

for host in "${c_hosts[@]}"; do
  for form in "" -dll -msvc -gz; do
    echo "=== $host$form on the package's library"
    (cd "$hosts" && wine "$host$form.exe" JEK_PL_M3U.dll)
  done
done

# The guide's example hosts, built and run as a newcomer would: in a copy of
# the unpacked folder, with the guide's commands.
guide_examples() {
  local newcomer=$work/newcomer
  rm -rf "$newcomer"
  cp -r "$package" "$newcomer"
  python3 scripts/package_texts.py examples "$newcomer" ||
    { echo "package-check: the example hosts do not do what docs/host-guide.md says" >&2; return 1; }
}
echo "=== the example hosts of docs/host-guide.md"
guide_examples

# A 64-bit compiler takes the headers without a word; the examples stop at
# their #error instead of at the link or at LoadLibrary, as the guide says.
examples_refuse_64_bit() {
  local example report
  for example in c_host.c raw_host.c cxx_host.cpp; do
    if report=$(clang-14 --target=x86_64-pc-windows-msvc -I"$package/include" -fsyntax-only \
                  "$package/examples/$example" 2>&1); then
      echo "package-check: examples/$example compiles for a 64-bit target" >&2
      return 1
    fi
    grep -q 'error: "build this host for 32-bit x86: the plug-in is a 32-bit DLL"' <<<"$report" || {
      echo "package-check: examples/$example fails for a 64-bit target, but not at its #error:" >&2
      echo "$report" >&2
      return 1
    }
  done
  echo "the example hosts stop at their #error for a 64-bit target"
}
echo "=== the example hosts for a 64-bit target"
examples_refuse_64_bit

# The check, from the unpacked folder.
check() {
  if [ ${#checker[@]} -ne 0 ]; then
    wine "${checker[@]}" "$1"
  else
    wine ./plhost.exe check --plugin "$1"
  fi
}

echo "=== the check on the package's DLL"
if ! (cd "$package" && check JEK_PL_M3U.dll); then
  echo "package-check: the check did not pass on the package's DLL" >&2
  exit 1
fi

echo "=== the check on a copy with an export renamed"
python3 - "$package/JEK_PL_M3U.dll" "$hosts/renamed.dll" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert data.count(b"JEK_PL_Time\0") == 1, "JEK_PL_Time is not named once"
open(sys.argv[2], "wb").write(data.replace(b"JEK_PL_Time\0", b"JEK_PL_Timf\0"))
PY
set +e
report=$(cd "$package" && check "$hosts/renamed.dll")
status=$?
set -e
echo "$report"
if [ $status -ne 1 ] || ! grep -q '^FAIL export-table: \[X1\] an export that does not belong: "JEK_PL_Timf"' <<<"$report"; then
  echo "package-check: the check did not fail in export-table on the renamed export" >&2
  exit 1
fi
# The release rebuilt as docs/host-guide.md says: the source archive
# unpacked in another folder, with a path of another length and no git, and
# scripts/package.sh run there; the two zips must be equal.
rebuilt_from_source() {
  local elsewhere=$work/elsewhere/a-second-folder-with-a-much-longer-name
  rm -rf "$work/elsewhere"
  mkdir -p "$elsewhere"
  tar -xzf "$source_archive" -C "$elsewhere"
  local other
  other=$(cd "$elsewhere/JEK_PL_M3U-$version" && env -u SOURCE_DATE_EPOCH GIT_DIR=/nonexistent \
            scripts/package.sh | tail -n 1)
  if ! cmp "$zip" "$other"; then
    echo "package-check: the package rebuilt from $(basename "$source_archive") differs from $zip" >&2
    return 1
  fi
  echo "$(basename "$zip"): the same bytes when rebuilt from $(basename "$source_archive") in $elsewhere"
  rm -rf "$work/elsewhere"
}
echo "=== the package rebuilt from the source archive"
rebuilt_from_source

echo "=== package-check: $(basename "$zip") passed"
