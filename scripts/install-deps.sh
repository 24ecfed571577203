#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the builds and tests need, when it is missing (Debian, as root).
set -euo pipefail

need_i386=0
missing=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# clang-14, lld-14 and llvm-14: clang in Microsoft's mode, lld-link and
# llvm-dlltool, for jek_host_c.lib and the examples built for Microsoft's ABI;
# pkgconf: the package's .pc files.
for pkg in cmake make python3 g++ g++-multilib libgtest-dev googletest libbenchmark-dev libcli11-dev nlohmann-json3-dev clang libclang-rt-14-dev \
           clang-format clang-tidy gcovr g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix \
           binutils-mingw-w64-i686 wine clang-14 lld-14 llvm-14 pkgconf; do
  have_pkg "$pkg" || missing+=("$pkg")
done
if ! have_pkg wine32:i386; then
  missing+=("wine32:i386")
  need_i386=1
fi

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root (it uses apt-get), or install them yourself." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ $need_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
