#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release package from a fresh build folder (build/win32-release)
# and writes into dist/, beside one another:
#   JEK_PL_M3U-<version>-win32.zip    the package
#   JEK_PL_M3U-<version>-src.tar.gz   the sources it was built from (only in a
#                                     git clone: the tracked and new files as
#                                     they are, with RELEASE_SOURCE naming the
#                                     commit and the time the files are dated at)
#   JEK_PL_M3U-<version>-SHA256SUMS   the checksums of both
# The zip's path is the last line printed. Two runs from the same commit give
# the same bytes for every file in the package and for the zip itself, and
# so does a run in the unpacked source archive, in any folder (the commit and
# the date then come from its RELEASE_SOURCE).
#
# The zip holds one folder, JEK_PL_M3U-<version>-win32/:
#   JEK_PL_M3U.dll        the plug-in, without debug information
#   JEK_PL_M3U.dll.debug  its debug information, named by .gnu_debuglink
#   JEK_PL_M3U_validator.dll  the validating stand-in for the plug-in, which
#                         checks each call of a host (stripped)
#   jek_host_c.dll        the host library's C interface as a DLL (stripped)
#   plhost.exe            the reference host (debug information stripped)
#   include/              a copy of the repository's include/: host/c_api/jek_host.h
#                         for C hosts, host/*.h for C++ hosts, abi/ for both
#                         (abi/jek_plugin.h: the plug-in's interface in C), and
#                         host/c_api/jek_host_version.h, which the build writes
#   lib/                  libjek_host_c.a (C) and libjek_host.a (C and C++),
#                         jek_host_c.dll's import libraries libjek_host_c.dll.a
#                         (MinGW) and jek_host_c.lib (Microsoft's linker, made
#                         by llvm-dlltool) and its jek_host_c.def,
#                         cmake/JEK_PL_M3U/ for find_package and pkgconfig/
#   docs/                 abi.md, plhost.md, host-guide.md (the version filled
#                         in, cmake/Package.cmake)
#   examples/             the example hosts of host-guide.md, their playlists
#                         and the CMake project cmake_consumer/
#   README.md             where to start (docs/package-readme.md, with the
#                         version and the commit filled in)
#   LICENSE, CHANGELOG.md the license, and the changes of every version
#                         (an [Unreleased] section ships as this version's
#                         when it has none, and is left out when empty)
#   SHA256SUMS            a checksum for every other file
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/win32-release
prefix=i686-w64-mingw32
jobs=${JEK_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

version=$(sed -n 's/^project(JEK_PL_M3U VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package.sh: no project(VERSION) in CMakeLists.txt" >&2; exit 1; }
name=JEK_PL_M3U-$version-win32
source_name=JEK_PL_M3U-$version-src

# The commit the package is built from and the time its entries are dated at
# (SOURCE_DATE_EPOCH when it is set, else the commit's): from git when this
# folder is a clone's top, else from the RELEASE_SOURCE of a source archive.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  from_git=1
  commit=$(git rev-parse HEAD)
  if [ -n "$(git status --porcelain)" ]; then commit="$commit with local changes"; fi
  stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
elif [ -f RELEASE_SOURCE ]; then
  from_git=0
  commit=$(sed -n 's/^commit=//p' RELEASE_SOURCE)
  stamp=${SOURCE_DATE_EPOCH:-$(sed -n 's/^stamp=//p' RELEASE_SOURCE)}
else
  echo "package.sh: neither a git clone nor an unpacked source archive (RELEASE_SOURCE)" >&2
  exit 1
fi
[ -n "$commit" ] && [ -n "$stamp" ] || { echo "package.sh: no commit or date" >&2; exit 1; }

# Documents the package must hold: as they are, and with the version filled
# in by the build (cmake/Package.cmake).
required_docs=(docs/abi.md)
versioned_docs=(docs/host-guide.md docs/plhost.md)
# The package's own README, at the top of its folder.
package_readme=docs/package-readme.md
# The example hosts and the playlists they read.
examples=(examples/c_host.c examples/cxx_host.cpp examples/raw_host.c examples/print_visible.h
          examples/evening.m3u examples/mixtape.m3u)
# The CMake project that finds the package (examples/cmake_consumer/).
consumer=examples/cmake_consumer/CMakeLists.txt

for file in "${required_docs[@]}" "${versioned_docs[@]}" "$package_readme" "${examples[@]}" \
            "$consumer" host/c_api/jek_host_c.def LICENSE CHANGELOG.md; do
  [ -f "$file" ] || { echo "package.sh: $file is missing" >&2; exit 1; }
done

rm -rf "$build"
cmake --preset win32-release >/dev/null
cmake --build --preset win32-release -j "$jobs" --target JEK_PL_M3U plhost jek_host jek_host_c \
  jek_host_dll jek_validator >/dev/null

stage=$build/package
top=$stage/$name
rm -rf "$stage"
mkdir -p "$top/lib" "$top/docs" "$top/examples/cmake_consumer"

# The DLL without its debug information and symbol table, which go to a file
# of their own that a debugger finds through the DLL's .gnu_debuglink section
# (name and CRC). objcopy stamps the PE files it writes with
# SOURCE_DATE_EPOCH, else the time of day: 0, as the linker leaves them.
cp "$build/plugin/boundary/JEK_PL_M3U.dll" "$top/JEK_PL_M3U.dll"
(
  cd "$top"
  SOURCE_DATE_EPOCH=0 "$prefix-objcopy" --only-keep-debug JEK_PL_M3U.dll JEK_PL_M3U.dll.debug
  SOURCE_DATE_EPOCH=0 "$prefix-objcopy" --strip-all --add-gnu-debuglink=JEK_PL_M3U.dll.debug \
    JEK_PL_M3U.dll
)
SOURCE_DATE_EPOCH=0 "$prefix-objcopy" --strip-all "$build/tools/plhost/plhost.exe" "$top/plhost.exe"
SOURCE_DATE_EPOCH=0 "$prefix-objcopy" --strip-all "$build/host/jek_host_c.dll" "$top/jek_host_c.dll"
SOURCE_DATE_EPOCH=0 "$prefix-objcopy" --strip-all "$build/validator/JEK_PL_M3U_validator.dll" \
  "$top/JEK_PL_M3U_validator.dll"

# The public headers are one folder, copied whole, with the version header
# the build writes.
cp -R include "$top/include"
cp "$build/host_include/host/c_api/jek_host_version.h" "$top/include/host/c_api/"
cp "$build/host/libjek_host_c.a" "$top/lib/"
# libjek_host.a holds the libraries the host library links in the build (the
# size-class heap and the shared helpers, libraries of their own there), so
# that a host links the one archive for the whole host library. The build
# writes their list (host/CMakeLists.txt).
mapfile -t archives < "$build/host/jek_host_archives.txt"
{
  echo "create $top/lib/libjek_host.a"
  for archive in "${archives[@]}"; do echo "addlib $archive"; done
  printf 'save\nend\n'
} | "$prefix-ar" -M
# jek_host_c.dll's import libraries: the one its link wrote, for MinGW, and
# one from its .def for Microsoft's linker, with its .def beside them.
cp "$build/host/libjek_host_c.dll.a" "$top/lib/"
cp host/c_api/jek_host_c.def "$top/lib/"
llvm-dlltool-14 -m i386 -d host/c_api/jek_host_c.def -l "$top/lib/jek_host_c.lib"
# The archives without debug information: it holds the build machine's paths.
"$prefix-strip" --strip-debug --enable-deterministic-archives "$top"/lib/*.a
# find_package's configuration and the pkg-config files, as the build wrote them.
cp -R "$build/package_files/lib/cmake" "$build/package_files/lib/pkgconfig" "$top/lib/"

for doc in "${required_docs[@]}"; do cp "$doc" "$top/docs/"; done
for doc in "${versioned_docs[@]}"; do cp "$build/package_files/$doc" "$top/docs/"; done
sed -e "s/@JEK_VERSION@/$version/g" -e "s/@JEK_COMMIT@/$commit/g" "$package_readme" > "$top/README.md"
cp LICENSE "$top/"
python3 scripts/package_texts.py changelog CHANGELOG.md "$version" "$stamp" > "$top/CHANGELOG.md"
cp "${examples[@]}" "$top/examples/"
cp "$consumer" "$top/examples/cmake_consumer/"

(cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort |
   xargs sha256sum > SHA256SUMS)

# Entries in name order, each dated at the stamp (1980 at the earliest),
# with fixed permissions and no extra fields: the same tree gives the same zip.
mkdir -p dist
zip=$root/dist/$name.zip
python3 - "$stage" "$name" "$zip" "$stamp" <<'PY'
import os, sys, time, zipfile
stage, name, out, stamp = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
date = time.gmtime(max(stamp, 315532800))[:6]
paths = []
for folder, dirs, files in os.walk(os.path.join(stage, name)):
    rel = os.path.relpath(folder, stage)
    paths.append(rel + "/")
    paths += [os.path.join(rel, f) for f in files]
with zipfile.ZipFile(out + ".part", "w") as z:
    for path in sorted(paths):
        info = zipfile.ZipInfo(path, date)
        info.create_system = 3  # Unix, so that the permissions below are read
        if path.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            z.writestr(info, b"")
        else:
            executable = path.endswith((".exe", ".dll"))
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(stage, path), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
os.replace(out + ".part", out)
PY

# The sources, in a clone: every tracked and new file as it is in the
# folder (what the build above compiled), plus RELEASE_SOURCE, under one
# folder JEK_PL_M3U-<version>/, in name order, dated at the stamp, owned by
# no one, gzip without a name or a time: the same tree gives the same bytes.
sums=$root/dist/JEK_PL_M3U-$version-SHA256SUMS
rm -f "$sums" "$root/dist/$source_name.tar.gz"
if [ "$from_git" = 1 ]; then
  git ls-files -z --cached --others --exclude-standard |
    python3 scripts/package_texts.py source-archive "$root/dist/$source_name.tar.gz" \
      "JEK_PL_M3U-$version" "$commit" "$stamp"
fi
(cd dist && sha256sum "$name.zip" $([ "$from_git" = 1 ] && echo "$source_name.tar.gz") > "$sums")
echo "$zip"
